# Installing on a desktop (cmake --install) and the Debian package
# (cpack -G DEB): the two programs, the desktop entry and icons where desktops
# look for them, and the user guide.
include(GNUInstallDirs)

foreach(program IN ITEMS Velmo_PC velmo)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(UNIX AND NOT APPLE)
  set(VELMO_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
  install(FILES ${VELMO_PACKAGING_DIR}/velmo-pc.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VELMO_PACKAGING_DIR}/velmo-pc.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # Rendered from velmo-pc.svg (rsvg-convert -w 48 -h 48).
  install(FILES ${VELMO_PACKAGING_DIR}/velmo-pc-48.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME velmo-pc.png)
endif()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmo-pc)

set(CPACK_PACKAGE_NAME velmo-pc)
set(CPACK_PACKAGE_VENDOR "The Velmo-PC developers")
set(CPACK_PACKAGE_CONTACT "The Velmo-PC developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for the Velmo table databases of Palm OS handhelds")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Velmo-PC views, creates and edits Velmo table databases (.pdb), imports and exports "
    "separated text, prints tables and installs databases for the next HotSync. The "
    "command-line companion velmo runs the same commands from scripts.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, so no linked library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
if(NOT CPACK_GENERATOR)
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
