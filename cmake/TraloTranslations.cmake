# Language modules: each resources/translations/<program>.<CODE>.ts becomes
# <program>.<CODE>.lang beside the program (a Qt .qm file under the module
# name the program looks for). A translation ships only once it is complete.
find_program(TRALO_LRELEASE NAMES lrelease lrelease-qt6
  HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" /usr/lib/qt6/bin REQUIRED)

# tralo_add_translations(TARGET)
function(tralo_add_translations target)
  file(GLOB _ts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/translations/${target}.*.ts)
  set(_stamps)
  foreach(_t ${_ts})
    get_filename_component(_name ${_t} NAME_WE)
    get_filename_component(_file ${_t} NAME)
    string(REGEX REPLACE "\\.ts$" ".lang" _lang ${_file})
    set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/${_file}.stamp)
    add_custom_command(OUTPUT ${_stamp}
      COMMAND ${CMAKE_COMMAND} -DLRELEASE=${TRALO_LRELEASE} -DTS=${_t}
              -DOUT=$<TARGET_FILE_DIR:${target}>/${_lang} -P ${PROJECT_SOURCE_DIR}/cmake/TraloRelease.cmake
      COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
      DEPENDS ${_t} ${PROJECT_SOURCE_DIR}/cmake/TraloRelease.cmake
      VERBATIM)
    list(APPEND _stamps ${_stamp})
  endforeach()
  add_custom_target(${target}_translations ALL DEPENDS ${_stamps})
endfunction()
