# The game in a web browser: our GL kit over WebGL, emscripten's smallest runtime, our own page, its icons, manifest and service worker in build/web.
#
# The desktop configuration as it is (keyboard callbacks with bodies, no pad);
# everything the browser needs beyond it lives in platform/web, and the GL,
# GLU and GLUT the game calls are our kit's (platform/glkit, with the web's
# back end), not emscripten's.

# Size matters more than speed here: the game draws at most 139 boxes a frame.
set(CMAKE_C_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")

set(COLV_WEB_DIR ${CMAKE_SOURCE_DIR}/platform/web)

set(COLV_GLKIT_DIR ${CMAKE_SOURCE_DIR}/platform/glkit)
add_executable(colv-web ${COLV_FRAME_SOURCES} ${COLV_MAIN_SOURCE} $<TARGET_OBJECTS:colv_game>
  ${COLV_GLKIT_DIR}/gl.cpp ${COLV_GLKIT_DIR}/glu.cpp ${COLV_GLKIT_DIR}/glut.cpp ${COLV_WEB_DIR}/gl.cpp)
target_include_directories(colv-web PRIVATE ${CMAKE_SOURCE_DIR})
# index.js and index.wasm, beside our own index.html.
set_target_properties(colv-web PROPERTIES OUTPUT_NAME index
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Only what the page uses: the minimal runtime fetches and starts the module
# and no more (no file system, no errno strings, no checks); our gl.js does
# the rest. The page is ours, so emcc writes no html.
target_link_options(colv-web PRIVATE
  -Oz
  -sENVIRONMENT=web
  -sMINIMAL_RUNTIME=1
  -sMINIMAL_RUNTIME_STREAMING_WASM_INSTANTIATION=1
  -sFILESYSTEM=0
  -sSUPPORT_ERRNO=0
  -sASSERTIONS=0
  # The game's memory is its board and two frames' vertices (the one being
  # drawn and the one on the canvas, 256 KiB each): 1 MiB holds them, a
  # 64 KiB stack and the C library with room to spare.
  -sINITIAL_MEMORY=1MB
  -sTOTAL_STACK=64KB
  --js-library=${COLV_WEB_DIR}/gl.js)
set_property(TARGET colv-web APPEND PROPERTY LINK_DEPENDS ${COLV_WEB_DIR}/gl.js)

# Debian's emcc finds its JavaScript tools (acorn, terser) only through
# NODE_PATH when the node it runs is not Debian's own; only the link runs them.
set_target_properties(colv-web PROPERTIES
  CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")

# The page shows the version in small print.
configure_file(${COLV_WEB_DIR}/index.html ${CMAKE_BINARY_DIR}/index.html @ONLY)

# The icons at the sizes browsers ask for (192 and 512 for an installed app,
# 180 for a phone's home screen) and the drawing itself for the tab. PNGs from
# rsvg-convert carry no time, so the same drawing gives the same bytes.
find_program(COLV_RSVG_CONVERT rsvg-convert)
if(NOT COLV_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing: scripts/setup --web installs it (librsvg2-bin)")
endif()
set(COLV_WEB_ICON ${CMAKE_SOURCE_DIR}/data/colvane3d.svg)
set(colv_web_icons ${CMAKE_BINARY_DIR}/icon.svg)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icon.svg
  COMMAND ${CMAKE_COMMAND} -E copy ${COLV_WEB_ICON} ${CMAKE_BINARY_DIR}/icon.svg
  DEPENDS ${COLV_WEB_ICON})
foreach(size 180 192 512)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icon-${size}.png
    COMMAND ${COLV_RSVG_CONVERT} -w ${size} -h ${size} -o ${CMAKE_BINARY_DIR}/icon-${size}.png ${COLV_WEB_ICON}
    DEPENDS ${COLV_WEB_ICON})
  list(APPEND colv_web_icons ${CMAKE_BINARY_DIR}/icon-${size}.png)
endforeach()

# The manifest and the service worker, after everything they name; the
# project's version comes from project() alone.
set(COLV_WEB_OFFLINE -DDIR=${CMAKE_BINARY_DIR} -DSOURCE=${COLV_WEB_DIR} -DVERSION=${PROJECT_VERSION}
  -P ${COLV_WEB_DIR}/offline.cmake)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js ${CMAKE_BINARY_DIR}/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} ${COLV_WEB_OFFLINE}
  DEPENDS ${COLV_WEB_DIR}/offline.cmake ${COLV_WEB_DIR}/sw.js.in ${COLV_WEB_DIR}/manifest.webmanifest.in
    ${CMAKE_BINARY_DIR}/index.html ${colv_web_icons} colv-web ${CMAKE_BINARY_DIR}/index.js)
add_custom_target(colv-web-offline ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js ${colv_web_icons})
add_dependencies(colv-web-offline colv-web)

# What a web host gets (scripts/release zips it): the page and all it loads.
install(FILES ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/index.js ${CMAKE_BINARY_DIR}/index.wasm
  ${CMAKE_BINARY_DIR}/manifest.webmanifest ${CMAKE_BINARY_DIR}/sw.js ${colv_web_icons}
  DESTINATION .)
