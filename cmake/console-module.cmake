# The object module main.o and the set-up unit psp-setup.o as a console link takes them, for either console build.

# colv_console_module(OBJECTS_FUNCTION)
# Compiles the game in its handheld configuration and the set-up unit with the
# build's own object function (which sets its flags and puts the platform
# headers first), then writes ${CMAKE_BINARY_DIR}/main.o, one relocatable
# object as the console's link takes it, and psp-setup.o. The target
# colv-console-objects makes both; COLV_CONSOLE_MAIN_O and
# COLV_CONSOLE_SETUP_O name them.
function(colv_console_module objects_function)
  cmake_language(CALL ${objects_function} colv_module_objects
    ${COLV_GAME_SOURCES} ${COLV_FRAME_SOURCES} ${COLV_MAIN_SOURCE})
  cmake_language(CALL ${objects_function} colv_psp_setup_object
    ${CMAKE_SOURCE_DIR}/platform/psp/psp-setup.cpp)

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
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_OBJECTS:colv_psp_setup_object> ${setup_o}
    DEPENDS colv_psp_setup_object $<TARGET_OBJECTS:colv_psp_setup_object>
    VERBATIM
    COMMENT "Copying the set-up unit psp-setup.o")
  add_custom_target(colv-console-objects ALL DEPENDS ${main_o} ${setup_o})
  set(COLV_CONSOLE_MAIN_O ${main_o} PARENT_SCOPE)
  set(COLV_CONSOLE_SETUP_O ${setup_o} PARENT_SCOPE)
endfunction()
