# The handheld program colv.elf for the console itself: psp-setup.o and main.o as they are, on our own GL kit, start-up code and runtime.
# The kit is our GL kit's shared core (platform/glkit) with the console's back end.
set(COLV_CONSOLE_GL_DIR ${CMAKE_SOURCE_DIR}/platform/psp/console/gl)
set(COLV_GLKIT_DIR ${CMAKE_SOURCE_DIR}/platform/glkit)
colv_handheld_objects(colv_console_gl
  ${COLV_GLKIT_DIR}/gl.cpp ${COLV_GLKIT_DIR}/glu.cpp ${COLV_GLKIT_DIR}/glut.cpp
  ${COLV_CONSOLE_GL_DIR}/gl.cpp ${COLV_CONSOLE_GL_DIR}/glut.cpp)

# psp-setup.o before main.o: the start-up code runs the constructors from the
# last to the first, so the game's initialiser runs before "update_thread"
# is started. The kit follows the game; the runtime comes last.
colv_console_program(colv
  OBJECTS ${COLV_CONSOLE_SETUP_O} ${COLV_CONSOLE_MAIN_O} $<TARGET_OBJECTS:colv_console_gl>
  DEPENDS colv-console-objects colv_console_gl)

# What a console owner copies: build/handheld-psp/EBOOT.PBP.
colv_console_module_prx(colv)
colv_console_package(colv-package PROGRAM colv OUTPUT ${CMAKE_BINARY_DIR}/EBOOT.PBP
  TITLE "Colvane 3D" DISC_VERSION ${COLV_DISC_VERSION})

# colv with the console's home button, which the emulator lacks: a thread of
# the test's own turns start and select held together into the system's quit
# request. The game's objects are the very ones in colv.elf.
colv_console_program(colv-home
  OBJECTS ${COLV_CONSOLE_SETUP_O} ${COLV_CONSOLE_MAIN_O} $<TARGET_OBJECTS:colv_console_gl>
  SOURCES ${CMAKE_SOURCE_DIR}/tests/platform/psp/console/fixture/home_button.cpp
  DEPENDS colv-console-objects colv_console_gl)
colv_console_module_prx(colv-home)
colv_console_package(colv-home-package PROGRAM colv-home OUTPUT ${CMAKE_BINARY_DIR}/colv-home/EBOOT.PBP
  TITLE "Colvane 3D (home button test)" DISC_VERSION ${COLV_DISC_VERSION})

# Nothing in colv.elf the console's processor cannot run.
add_test(NAME console.colv.instructions
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/platform/psp/console/check-instructions.sh ${CMAKE_OBJDUMP} ${CMAKE_BINARY_DIR}/colv.elf)
set_tests_properties(console.colv.instructions PROPERTIES LABELS console)

# The package's tools, the built package read independently, and colv.prx
# placed at two addresses against the linker's own links there.
add_test(NAME console.package.tools
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/platform/psp/console/test_package_tools.py
    --cc ${CMAKE_C_COMPILER} --ld ${CMAKE_LINKER} --package ${CMAKE_BINARY_DIR}/EBOOT.PBP)
add_test(NAME console.package.relocation
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/platform/psp/console/test_relocation.py
    --prx ${CMAKE_BINARY_DIR}/colv.prx --objects ${CMAKE_BINARY_DIR}/colv.objects
    --ld ${CMAKE_LINKER} --script ${COLV_CONSOLE_LDSCRIPT})
set_tests_properties(console.package.tools console.package.relocation PROPERTIES LABELS "console;package")

# The package played in the emulator: one boot a case, never two at once. The
# first screen is compared with the desktop's picture of the same board
# (cmake/desktop-picture.cmake). Only with the tests: a release of the console
# builds no host program.
include(${CMAKE_SOURCE_DIR}/cmake/desktop-picture.cmake)
if(COLV_TESTS)
  colv_desktop_picture()
endif()
# One boot serves the first screen, the drop to a game over and the pad, each
# checked and reported on its own (run_steps in tests/harness/emulator.py).
foreach(case first_screen_drop_and_pad quit_request)
  set(package ${CMAKE_BINARY_DIR}/EBOOT.PBP)
  if(case STREQUAL quit_request)
    set(package ${CMAKE_BINARY_DIR}/colv-home/EBOOT.PBP)
  endif()
  add_test(NAME console.colv.${case}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/platform/psp/console/test_colv_emulator.py
      --program ${package} --core ${CMAKE_BINARY_DIR}/console-emulator/core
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
      --program ${CMAKE_BINARY_DIR}/EBOOT.PBP --core ${CMAKE_BINARY_DIR}/console-emulator/core ${class})
  set_tests_properties(console.colv.${name} PROPERTIES
    LABELS "console;emulator" TIMEOUT 1200 RESOURCE_LOCK console-emulator)
endforeach()

# The package states the project's version.
add_test(NAME console.package.version
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/release/check_versions.py ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/EBOOT.PBP)
set_tests_properties(console.package.version PROPERTIES LABELS "console;package")
