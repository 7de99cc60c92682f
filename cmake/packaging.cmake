# Installs colv-desktop with its menu entry, icons, AppStream metainfo, manual page, copyright and changelog, and packs them as a Debian package.
include(GNUInstallDirs)

set(COLV_APP_ID org.colvane.colvane3d)
set(COLV_SCREENSHOT_URL "https://colvane.example/docs/screenshot.png" CACHE STRING
    "Web address of docs/screenshot.png as published with the source; software centres show it")

# The 128 px icon is rendered from the hand-drawn SVG so the two never drift apart.
find_program(COLV_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(COLV_GZIP gzip REQUIRED)

set(COLV_DATA_OUT ${CMAKE_BINARY_DIR}/data)
set(COLV_ICON_PNG ${COLV_DATA_OUT}/${COLV_APP_ID}.png)
set(COLV_MANPAGE ${COLV_DATA_OUT}/colv-desktop.6)

configure_file(${CMAKE_SOURCE_DIR}/data/${COLV_APP_ID}.metainfo.xml.in
               ${COLV_DATA_OUT}/${COLV_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/colv-desktop.6.in ${COLV_MANPAGE} @ONLY)

add_custom_command(
  OUTPUT ${COLV_ICON_PNG}
  COMMAND ${COLV_RSVG_CONVERT} --width=128 --height=128 --output=${COLV_ICON_PNG}
          ${CMAKE_SOURCE_DIR}/data/colvane3d.svg
  DEPENDS ${CMAKE_SOURCE_DIR}/data/colvane3d.svg
  COMMENT "Rendering the 128 px icon"
  VERBATIM)
# Debian ships manual pages compressed; -n keeps the name and time out so the package is reproducible.
add_custom_command(
  OUTPUT ${COLV_MANPAGE}.gz
  COMMAND ${COLV_GZIP} -9 -n -c ${COLV_MANPAGE} > ${COLV_MANPAGE}.gz
  DEPENDS ${COLV_MANPAGE}
  COMMENT "Compressing the manual page")
set(COLV_CHANGELOG ${COLV_DATA_OUT}/changelog)
add_custom_command(
  OUTPUT ${COLV_CHANGELOG}.gz
  COMMAND ${COLV_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/data/changelog > ${COLV_CHANGELOG}.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog
  COMMENT "Compressing the changelog")
add_custom_target(colv-desktop-data ALL DEPENDS ${COLV_ICON_PNG} ${COLV_MANPAGE}.gz ${COLV_CHANGELOG}.gz)

# Debian and the FHS put games in /usr/games (or /usr/local/games), both on a
# Debian user's PATH, so the package and a system-wide install use games.
# Under any other prefix (~/.local, /opt/colvane3d) no games folder is on
# anyone's PATH, and the menu entry starts the program by name: bin there.
# Decided when installing, since `cmake --install --prefix` and cpack pick the
# prefix after configuring.
install(CODE [[
  if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/*$")
    set(COLV_PROGRAM_DIR games)
  else()
    set(COLV_PROGRAM_DIR bin)
  endif()
]])
install(TARGETS colv-desktop RUNTIME DESTINATION "\${COLV_PROGRAM_DIR}")
# Stripped as Debian strips its own packages' programs: strip leaves the
# compilers' version strings in .comment, which dh_strip also removes.
install(CODE "set(COLV_OBJCOPY \"${CMAKE_OBJCOPY}\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(
      COMMAND ${COLV_OBJCOPY} --remove-section=.comment
              "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${COLV_PROGRAM_DIR}/colv-desktop"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
]])
install(FILES ${CMAKE_SOURCE_DIR}/data/${COLV_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${COLV_DATA_OUT}/${COLV_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/data/colvane3d.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${COLV_APP_ID}.svg)
install(FILES ${COLV_ICON_PNG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
install(FILES ${COLV_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# Debian's places for both: a machine-readable copyright file, and for a
# package with no upstream of its own (a native one) the changelog as
# changelog.gz. The licence's text is in the copyright file, so LICENSE
# itself is not installed again.
install(FILES ${CMAKE_SOURCE_DIR}/data/copyright ${COLV_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME colvane3d)
set(CPACK_PACKAGE_VENDOR "The Colvane 3D developers")
set(CPACK_PACKAGE_CONTACT "Colvane 3D maintainers <maintainers@colvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "falling-column colour-matching puzzle drawn in 3D")
# One paragraph, wrapped as Debian's control file wants it.
set(CPACK_PACKAGE_DESCRIPTION "\
A piece of three coloured blocks falls into a well 8 columns wide and 17
rows deep. Move it, drop it and cycle its colours so that three or four
equal colours meet in a row, a column or a diagonal: they vanish and score.
The well is drawn as coloured boxes in 3D with OpenGL and can be turned
while you play. The program is colv-desktop.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads the libraries the program really links (GL, GLU, GLUT, the C++ runtime).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's package is for the architecture it is compiled for, which
# its build file names (COLV_DEB_ARCHITECTURE); CPack would take the machine's.
# dpkg-shlibdeps then reads that architecture's libraries and their symbols.
if(CMAKE_CROSSCOMPILING)
  if(NOT COLV_DEB_ARCHITECTURE)
    message(FATAL_ERROR "A cross build's package needs COLV_DEB_ARCHITECTURE, the Debian architecture it is for")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${COLV_DEB_ARCHITECTURE})
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackHostArch.cmake)
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "set(ENV{DEB_HOST_ARCH} ${COLV_DEB_ARCHITECTURE})\n")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
