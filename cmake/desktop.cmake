# The desktop program colv-desktop: GLUT window, keyboard input, the system's GL.
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(GLUT REQUIRED)

add_executable(colv-desktop ${COLV_FRAME_SOURCES} ${COLV_MAIN_SOURCE} $<TARGET_OBJECTS:colv_game>)
target_include_directories(colv-desktop PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(colv-desktop PRIVATE GLUT::GLUT OpenGL::GL OpenGL::GLU)
