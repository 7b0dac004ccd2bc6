# Installing on a desktop (cmake --install) and the Debian package
# (cpack -G DEB): the two programs, the desktop entry, icons, file type,
# AppStream data, manual pages and completion where desktops and shells look
# for them, and the user guide.
include(GNUInstallDirs)
set(VELMO_MAINTAINER "The Velmo-PC developers <velmo-pc@example.org>")

foreach(program IN ITEMS Velmo_PC velmo)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# velmo runs it for velmo print (src/cli/main.cpp looks for it here).
if(TARGET velmo-print)
  install(TARGETS velmo-print RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velmo-pc)
endif()

if(UNIX AND NOT APPLE)
  set(VELMO_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
  install(FILES ${VELMO_PACKAGING_DIR}/velmo-pc.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VELMO_PACKAGING_DIR}/velmo-pc.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # Rendered from velmo-pc.svg (rsvg-convert -w 48 -h 48).
  install(FILES ${VELMO_PACKAGING_DIR}/velmo-pc-48.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME velmo-pc.png)
  install(FILES ${VELMO_PACKAGING_DIR}/velmo-pc-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME velmo-pc.xml)
  install(FILES ${VELMO_PACKAGING_DIR}/application-x-velmo-database.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)
  install(FILES ${VELMO_PACKAGING_DIR}/velmo.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME velmo)

  set(VELMO_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)
  configure_file(${VELMO_PACKAGING_DIR}/org.example.velmo_pc.metainfo.xml.in
                 ${VELMO_GENERATED_DIR}/org.example.velmo_pc.metainfo.xml @ONLY)
  install(FILES ${VELMO_GENERATED_DIR}/org.example.velmo_pc.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # Manual pages and the changelog are installed compressed, as Debian has
  # them; -n keeps the time out, so that the same sources give the same bytes.
  set(VELMO_COMPRESSED)
  foreach(page IN ITEMS velmo.1 Velmo_PC.1)
    configure_file(${VELMO_PACKAGING_DIR}/man/${page}.in ${VELMO_GENERATED_DIR}/${page} @ONLY)
  endforeach()
  configure_file(${VELMO_PACKAGING_DIR}/changelog.in ${VELMO_GENERATED_DIR}/changelog @ONLY)
  foreach(file IN ITEMS velmo.1 Velmo_PC.1 changelog)
    add_custom_command(OUTPUT ${VELMO_GENERATED_DIR}/${file}.gz
                       COMMAND gzip -9nkf ${VELMO_GENERATED_DIR}/${file}
                       DEPENDS ${VELMO_GENERATED_DIR}/${file} VERBATIM)
    list(APPEND VELMO_COMPRESSED ${VELMO_GENERATED_DIR}/${file}.gz)
  endforeach()
  add_custom_target(velmo_compressed_docs ALL DEPENDS ${VELMO_COMPRESSED})
  install(FILES ${VELMO_GENERATED_DIR}/velmo.1.gz ${VELMO_GENERATED_DIR}/Velmo_PC.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${VELMO_GENERATED_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmo-pc)

  # The copyright file in Debian's machine-readable form, the licence text
  # indented as its fields are.
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE VELMO_LICENSE_LINES)
  list(POP_FRONT VELMO_LICENSE_LINES) # the licence's name
  list(GET VELMO_LICENSE_LINES 0 first)
  if(first STREQUAL "")
    list(POP_FRONT VELMO_LICENSE_LINES)
  endif()
  set(VELMO_LICENSE_TEXT "")
  foreach(line IN LISTS VELMO_LICENSE_LINES)
    if(line STREQUAL "")
      string(APPEND VELMO_LICENSE_TEXT " .\n")
    else()
      string(APPEND VELMO_LICENSE_TEXT " ${line}\n")
    endif()
  endforeach()
  file(WRITE ${VELMO_GENERATED_DIR}/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: Velmo-PC\n"
       "Upstream-Contact: ${VELMO_MAINTAINER}\n\n"
       "Files: *\n"
       "Copyright: 2026 The Velmo-PC developers\n"
       "License: Expat\n${VELMO_LICENSE_TEXT}")
  install(FILES ${VELMO_GENERATED_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmo-pc)

  # Installing the package updates the file type and desktop entry
  # databases through the triggers of the packages that own them.
  file(WRITE ${VELMO_GENERATED_DIR}/triggers
       "activate-noawait /usr/share/mime/packages\n"
       "activate-noawait /usr/share/applications\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${VELMO_GENERATED_DIR}/triggers)
endif()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmo-pc)

set(CPACK_PACKAGE_NAME velmo-pc)
set(CPACK_PACKAGE_VENDOR "The Velmo-PC developers")
set(CPACK_PACKAGE_CONTACT "${VELMO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMO_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for the Velmo table databases of Palm OS handhelds")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Velmo-PC views, creates and edits Velmo table databases (.pdb), imports\n"
    "and exports separated text, prints tables and installs databases for the\n"
    "next HotSync. The command-line companion velmo runs the same commands\n"
    "from scripts.")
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
