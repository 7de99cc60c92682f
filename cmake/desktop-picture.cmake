# colv_desktop_picture(): the desktop's picture of a given board, a host program built inside a cross build (console, web) for its picture checks.
#
# The program (tests/platform/psp/console/desktop-picture) draws one board
# with this machine's compiler and GL, exactly as the desktop program does;
# a cross build's tests compare their own picture of the same board with it.
# It is a small project of its own, built with ExternalProject in
# BUILD_DIR/desktop-picture, so the cross build needs no other build folder.
# Built each time, so a change to the game's drawing reaches it; when nothing
# changed, make says so. COLV_DESKTOP_PICTURE is the program's path.
include_guard(GLOBAL)
include(ExternalProject)

set(COLV_DESKTOP_PICTURE ${CMAKE_BINARY_DIR}/desktop-picture/colv-desktop-picture)

function(colv_desktop_picture)
  set(dir ${CMAKE_BINARY_DIR}/desktop-picture)
  string(REPLACE ";" "|" colv_game_sources "${COLV_GAME_SOURCES}")
  ExternalProject_Add(colv-desktop-picture
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/platform/psp/console/desktop-picture
    BINARY_DIR ${dir}
    PREFIX ${dir}/external
    LIST_SEPARATOR |
    CMAKE_ARGS
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DCOLV_SOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DCOLV_GAME_SOURCES=${colv_game_sources}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${COLV_DESKTOP_PICTURE})
endfunction()
