# The handheld program colv.elf for the console itself: psp-setup.o and main.o as they are, on our own GL kit, start-up code and runtime.
set(COLV_PSP_GL_DIR ${CMAKE_SOURCE_DIR}/platform/psp/console/gl)
colv_psp_objects(colv_psp_gl
  ${COLV_PSP_GL_DIR}/gl.cpp ${COLV_PSP_GL_DIR}/glu.cpp ${COLV_PSP_GL_DIR}/glut.cpp)

# psp-setup.o before main.o: the start-up code runs the constructors from the
# last to the first, so the game's initialiser runs before "update_thread"
# is started. The kit follows the game; the runtime comes last.
colv_console_program(colv
  OBJECTS ${COLV_CONSOLE_SETUP_O} ${COLV_CONSOLE_MAIN_O} $<TARGET_OBJECTS:colv_psp_gl>
  DEPENDS colv-console-objects colv_psp_gl)

# colv with the console's home button, which the emulator lacks: a thread of
# the test's own turns start and select held together into the system's quit
# request. The game's objects are the very ones in colv.elf.
colv_console_program(colv-home
  OBJECTS ${COLV_CONSOLE_SETUP_O} ${COLV_CONSOLE_MAIN_O} $<TARGET_OBJECTS:colv_psp_gl>
  SOURCES ${CMAKE_SOURCE_DIR}/tests/platform/psp/console/fixture/home_button.cpp
  DEPENDS colv-console-objects colv_psp_gl)

# Nothing in colv.elf the console's processor cannot run.
add_test(NAME console.colv.instructions
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/platform/psp/console/check-instructions.sh ${CMAKE_OBJDUMP} ${CMAKE_BINARY_DIR}/colv.elf)
set_tests_properties(console.colv.instructions PROPERTIES LABELS console)

# colv.elf played in the emulator: one boot a case, never two at once. The
# first screen is compared with the desktop's picture of the same board,
# drawn by a host program of the default preset, which scripts/test builds first.
set(COLV_DESKTOP_PICTURE ${CMAKE_SOURCE_DIR}/build/default/tests/platform/psp/console/gl/colv-desktop-picture
  CACHE FILEPATH "colv-desktop-picture from a host build")
foreach(case boot_and_pad drop_and_game_over quit_request)
  set(program colv)
  if(case STREQUAL quit_request)
    set(program colv-home)
  endif()
  add_test(NAME console.colv.${case}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/platform/psp/console/test_colv_emulator.py
      --program ${CMAKE_BINARY_DIR}/${program}.elf --core ${CMAKE_BINARY_DIR}/console-emulator/core
      --desktop-picture ${COLV_DESKTOP_PICTURE}
      ColvTest.test_${case})
  set_tests_properties(console.colv.${case} PROPERTIES
    LABELS "console;emulator" TIMEOUT 1200 RESOURCE_LOCK console-emulator)
endforeach()

# The page scripts/play --console serves, with the keys it names for the pad;
# and the same page in the window it opens on a display.
foreach(case play_page:PlayPageTest play_window:PlayWindowTest)
  string(REPLACE ":" ";" case ${case})
  list(GET case 0 name)
  list(GET case 1 class)
  add_test(NAME console.colv.${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/platform/psp/console/test_play_page.py
      --program ${CMAKE_BINARY_DIR}/colv.elf --core ${CMAKE_BINARY_DIR}/console-emulator/core ${class})
  set_tests_properties(console.colv.${name} PROPERTIES
    LABELS "console;emulator" TIMEOUT 1200 RESOURCE_LOCK console-emulator)
endforeach()
