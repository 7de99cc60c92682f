# How the three handheld builds compile their objects, and main.o and psp-setup.o as a console link takes them.

# colv_handheld_objects(TARGET source...)
# The one way the handheld builds (host stand-in, handheld-mipsel, handheld-psp)
# compile: an object library in the game's handheld configuration, with the
# platform headers first so that <GL/glut.h> is the console kit's, never the
# host's, exactly as it would be against the real SDK. The flags are the
# build's own, COLV_HANDHELD_FLAGS, set by the one build file each
# configuration includes (cmake/handheld-stand-in.cmake, handheld-mipsel.cmake or
# handheld-psp.cmake), so the builds differ in that one list.
function(colv_handheld_objects target)
  add_library(${target} OBJECT ${ARGN})
  target_include_directories(${target} BEFORE PRIVATE
    ${CMAKE_SOURCE_DIR}/platform/psp/include ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE COLV_HANDHELD)
  target_compile_options(${target} PRIVATE ${COLV_HANDHELD_FLAGS})
endfunction()

# colv_console_module()
# Compiles the game and the set-up unit for the console's processor, then
# writes ${CMAKE_BINARY_DIR}/main.o, one relocatable object as the console's
# link takes it, and psp-setup.o. The target colv-console-objects makes both;
# COLV_CONSOLE_MAIN_O and COLV_CONSOLE_SETUP_O name them.
# The main.o that ships is the console build's, build/handheld-psp/main.o (the
# console's own flags, and the one colv.elf links); build/handheld-mipsel/main.o
# is the same sources checked as MIPS32 beside the rules' tests under qemu, and
# build/default/main.o is the host stand-in's, made for colv alone.
function(colv_console_module)
  colv_handheld_objects(colv_module_objects
    ${COLV_GAME_SOURCES} ${COLV_FRAME_SOURCES} ${COLV_MAIN_SOURCE})
  colv_handheld_objects(colv_console_setup_object ${CMAKE_SOURCE_DIR}/platform/psp/psp-setup.cpp)

  set(main_o ${CMAKE_BINARY_DIR}/main.o)
  set(setup_o ${CMAKE_BINARY_DIR}/psp-setup.o)
  add_custom_command(
    OUTPUT ${main_o}
    COMMAND ${CMAKE_LINKER} -EL -r -o ${main_o} $<TARGET_OBJECTS:colv_module_objects>
    DEPENDS colv_module_objects $<TARGET_OBJECTS:colv_module_objects>
    COMMAND_EXPAND_LISTS
    VERBATIM
    COMMENT "Combining the object module main.o")
  add_custom_command(
    OUTPUT ${setup_o}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_OBJECTS:colv_console_setup_object> ${setup_o}
    DEPENDS colv_console_setup_object $<TARGET_OBJECTS:colv_console_setup_object>
    VERBATIM
    COMMENT "Copying the set-up unit psp-setup.o")
  add_custom_target(colv-console-objects ALL DEPENDS ${main_o} ${setup_o})
  set(COLV_CONSOLE_MAIN_O ${main_o} PARENT_SCOPE)
  set(COLV_CONSOLE_SETUP_O ${setup_o} PARENT_SCOPE)
endfunction()
