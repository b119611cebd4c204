# The installation: the program folder laid out as build/bin (both programs
# and every file they read beside them), links to the two programs in bin/,
# and the desktop's entries, icons and AppStream metainfo in share/. Every
# path is relative to the prefix and the programs find their files beside
# their own (resolved) path, so `cmake --install build --prefix DIR` works
# anywhere; `cpack -G DEB` packages the same tree for /usr.
include(GNUInstallDirs)
set(TRALO_INSTALL_PROGRAMDIR lib/tralo CACHE STRING "The program folder, relative to the installation prefix")
set(_tralo_programs TraloCalculation TraloUpdates)

install(TARGETS ${_tralo_programs} RUNTIME DESTINATION ${TRALO_INSTALL_PROGRAMDIR})
install(FILES ${TRALO_PROGRAM_DIR}/TraloCalculation.qrep ${TRALO_PROGRAM_DIR}/TraloCalculation.qres
              ${TRALO_PROGRAM_DIR}/TraloCalculation.qtmx
        DESTINATION ${TRALO_INSTALL_PROGRAMDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/help/ch-de/
        DESTINATION ${TRALO_INSTALL_PROGRAMDIR}/TraloCalculation-ch-de)
# The language modules the build made; only complete translations have one.
install(CODE "
  file(GLOB _modules \"${TRALO_PROGRAM_DIR}/TraloCalculation.*.lang\")
  if(_modules)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${TRALO_INSTALL_PROGRAMDIR}\" TYPE FILE FILES \${_modules})
  endif()")

# bin/ holds relative links, so the installed tree can be moved as a whole.
file(RELATIVE_PATH _tralo_up /${CMAKE_INSTALL_BINDIR} /${TRALO_INSTALL_PROGRAMDIR})
set(_tralo_links ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${_tralo_links})
foreach(_p ${_tralo_programs})
  file(CREATE_LINK ${_tralo_up}/${_p} ${_tralo_links}/${_p} SYMBOLIC)
  install(FILES ${_tralo_links}/${_p} DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Desktop entries start the programs by name from bin/.
  set(_d ${PROJECT_SOURCE_DIR}/resources/desktop/ch.tralo.${_p})
  install(FILES ${_d}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${_d}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${_d}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endforeach()

# The polkit action that lets `pkexec` open the updater's window, written at
# install time for the prefix the files go to (a package's /usr), since
# pkexec compares the program's path as it is called: the link in bin/ and
# the program itself.
# (cpack installs with the prefix /usr into its staging folder.)
install(CODE "
  set(TRALO_POLKIT_LINK \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/TraloUpdates\")
  set(TRALO_POLKIT_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${TRALO_INSTALL_PROGRAMDIR}/TraloUpdates\")
  configure_file(\"${PROJECT_SOURCE_DIR}/resources/desktop/ch.tralo.TraloUpdates.policy.in\"
                 \"${CMAKE_BINARY_DIR}/install-polkit/ch.tralo.TraloUpdates.policy\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/polkit-1/actions\" TYPE FILE
       FILES \"${CMAKE_BINARY_DIR}/install-polkit/ch.tralo.TraloUpdates.policy\")")
# Debian wants the copyright file in every package.
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tralo-kalkulation)

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tralo-kalkulation)
set(CPACK_PACKAGE_VENDOR "Tralo Software AG")
set(CPACK_PACKAGE_CONTACT "Tralo Software AG")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tralo Kalkulation and Tralo Updates for building-cleaning contractors")
set(CPACK_PACKAGE_DESCRIPTION "Room book, calculation and quotes for building-cleaning contractors \
(TraloCalculation), and the program that installs its new builds (TraloUpdates).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Dependencies from the shared libraries the programs link (dpkg-shlibdeps);
# what they only start or load by name is recommended or suggested.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, xdg-user-dirs, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pkexec, tdsodbc")
set(CPACK_STRIP_FILES ON)
include(CPack)
