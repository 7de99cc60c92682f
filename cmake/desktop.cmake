# The desktop program colv-desktop: GLUT window, keyboard input, the system's GL.
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(GLUT REQUIRED)
include(${CMAKE_SOURCE_DIR}/cmake/hardening.cmake)

# The rules are compiled here again, not taken from colv_game, so that the
# whole shipped program, the game's printf included, carries the hardening.
add_executable(colv-desktop ${COLV_FRAME_SOURCES} ${COLV_MAIN_SOURCE} ${COLV_GAME_SOURCES})
target_include_directories(colv-desktop PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(colv-desktop PRIVATE GLUT::GLUT OpenGL::GL OpenGL::GLU)
colv_harden(colv-desktop)
