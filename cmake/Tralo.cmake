# rcc writes each file's modification time into the source it generates,
# and a fresh clone gives every file a new one. Run with a fixed time, it
# generates the same source in any clone, and the compiler cache serves it.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tralo-rcc
  CONTENT "#!/bin/sh\nQT_RCC_SOURCE_DATE_OVERRIDE=1 exec '$<TARGET_FILE:Qt6::rcc>' \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
function(tralo_fixed_date_rcc target)
  set_target_properties(${target} PROPERTIES AUTORCC_EXECUTABLE ${CMAKE_BINARY_DIR}/tralo-rcc)
endfunction()

# tralo_add_library(NAME DIR ... LIBS ... [EXCLUDE file ...])
# One library per source folder; its sources are the .cpp/.h files of that
# folder (not of subfolders), so adding a unit needs no edit here. EXCLUDE
# names files of the folder that belong to a program instead.
function(tralo_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(_x ${ARG_EXCLUDE})
    list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/${_x})
  endforeach()
  add_library(${name} STATIC ${_src})
  tralo_fixed_date_rcc(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# tralo_add_tests(FOLDER LIBS ...)
# One test executable per folder of tests/; every tst_<Name>.cpp in it holds
# one test class registered with TRALO_TEST(<Name>), and each class is one
# CTest test, so classes run in parallel and fail separately.
function(tralo_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB _extra CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  string(REPLACE "/" "_" _exe "tst_${folder}")
  add_executable(${_exe} ${_tests} ${_extra})
  tralo_fixed_date_rcc(${_exe})
  target_link_libraries(${_exe} PRIVATE tralo_testmain ${ARG_LIBS})
  target_compile_definitions(${_exe} PRIVATE
    TRALO_SOURCE_DIR="@source"
    TRALO_BINARY_DIR="@build"
    TRALO_FIXTURES_DIR="@source/tests/fixtures"
    TRALO_LRELEASE="${TRALO_LRELEASE}"
    TRALO_CMAKE_COMMAND="${CMAKE_COMMAND}")
  # A test file includes its own "tst_<Name>.moc". AUTOMOC does not notice
  # when such a file gains slots in an existing build folder, so these are
  # made by a rule that depends on the file itself.
  set(_mocdir ${CMAKE_CURRENT_BINARY_DIR}/${_exe}_moc)
  target_include_directories(${_exe} PRIVATE ${_mocdir})
  foreach(_t ${_tests})
    get_filename_component(_base ${_t} NAME_WE)
    set(_moc ${_mocdir}/${_base}.moc)
    add_custom_command(OUTPUT ${_moc}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_mocdir}
      COMMAND Qt6::moc ${_t} -o ${_moc}
      DEPENDS ${_t} Qt6::moc
      VERBATIM)
    set_source_files_properties(${_t} PROPERTIES SKIP_AUTOMOC ON)
    set_source_files_properties(${_moc} PROPERTIES HEADER_FILE_ONLY ON SKIP_AUTOMOC ON)
    target_sources(${_exe} PRIVATE ${_moc})
  endforeach()
  foreach(_t ${_tests})
    get_filename_component(_n ${_t} NAME_WE)
    string(REGEX REPLACE "^tst_" "" _n ${_n})
    add_test(NAME ${folder}/${_n} COMMAND ${_exe} ${_n})
    set_tests_properties(${folder}/${_n} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  endforeach()
endfunction()
