# The handheld program colv.elf for the console itself: psp-setup.o and main.o as they are, on our own GL kit, start-up code and runtime.
set(COLV_PSP_GL_DIR ${CMAKE_SOURCE_DIR}/platform/psp/console/gl)
colv_psp_objects(colv_psp_gl
  ${COLV_PSP_GL_DIR}/gl.cpp ${COLV_PSP_GL_DIR}/glu.cpp ${COLV_PSP_GL_DIR}/glut.cpp)

# psp-setup.o before main.o: the start-up code runs the constructors from the
# last to the first, so the game's initialiser runs before "update_thread"
# is started. The kit follows the game; the runtime comes last.
colv_console_program(colv
  OBJECTS ${COLV_PSP_SETUP_O} ${COLV_PSP_MAIN_O} $<TARGET_OBJECTS:colv_psp_gl>
  DEPENDS colv-psp-objects colv_psp_gl)
