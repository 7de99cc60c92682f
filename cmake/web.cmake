# The game in a web browser: emscripten's GLUT and legacy GL emulation, our own page, build/web/index.{html,js,wasm}.
#
# The desktop configuration as it is (keyboard callbacks with bodies, no pad);
# everything the browser needs beyond it lives in platform/web.

# Size matters more than speed here: the game draws at most 139 boxes a frame.
set(CMAKE_C_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")

set(COLV_WEB_DIR ${CMAKE_SOURCE_DIR}/platform/web)

add_executable(colv-web ${COLV_FRAME_SOURCES} ${COLV_MAIN_SOURCE} $<TARGET_OBJECTS:colv_game>)
target_include_directories(colv-web PRIVATE ${CMAKE_SOURCE_DIR})
# index.js and index.wasm, beside our own index.html.
set_target_properties(colv-web PROPERTIES OUTPUT_NAME index
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(colv-web PRIVATE
  -Oz
  -sENVIRONMENT=web
  -sLEGACY_GL_EMULATION=1
  # The page is ours, so emcc writes no html (its html minifier fails at -O1
  # and above in this version anyway).
  --js-library=${COLV_WEB_DIR}/glut.js)
set_property(TARGET colv-web APPEND PROPERTY LINK_DEPENDS ${COLV_WEB_DIR}/glut.js)

# Debian's emcc finds its JavaScript tools (acorn, terser) only through
# NODE_PATH when the node it runs is not Debian's own; only the link runs them.
set_target_properties(colv-web PROPERTIES
  CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")

# The page shows the version in small print.
configure_file(${COLV_WEB_DIR}/index.html ${CMAKE_BINARY_DIR}/index.html @ONLY)

# What a web host gets (scripts/release zips it): the page and what it loads.
install(FILES ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/index.js ${CMAKE_BINARY_DIR}/index.wasm
        DESTINATION .)
