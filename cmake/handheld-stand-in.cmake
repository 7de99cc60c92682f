# The handheld program colv on this machine: the object module main.o and the set-up, linked with the host stand-in for the console platform.
find_package(X11 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(Threads REQUIRED)

# The game in its handheld configuration, compiled against the console's
# headers as the console builds compile it. Like the console's code, not
# position-independent: the module record's pointers are then fixed at link
# time and the record stays read-only.
set(COLV_HANDHELD_FLAGS -fno-pie)
include(cmake/console-module.cmake)
colv_handheld_objects(colv_stand_in_module_objects
  ${COLV_GAME_SOURCES} ${COLV_FRAME_SOURCES} ${COLV_MAIN_SOURCE})

# The object module main: one relocatable object, and the very one colv links.
# It is the host stand-in's, for colv alone; the main.o that ships is the
# console build's (cmake/console-module.cmake).
set(COLV_HOST_MAIN_O ${CMAKE_BINARY_DIR}/main.o)
add_custom_command(
  OUTPUT ${COLV_HOST_MAIN_O}
  COMMAND ${CMAKE_LINKER} -r -o ${COLV_HOST_MAIN_O} $<TARGET_OBJECTS:colv_stand_in_module_objects>
  DEPENDS colv_stand_in_module_objects $<TARGET_OBJECTS:colv_stand_in_module_objects>
  COMMAND_EXPAND_LISTS
  VERBATIM
  COMMENT "Combining the object module main.o")
set_source_files_properties(${COLV_HOST_MAIN_O} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)

# The stand-in for the console's services, its GL kit and its start-up code.
add_library(colv_stand_in OBJECT
  ${CMAKE_SOURCE_DIR}/platform/psp/host/ctrl.cpp
  ${CMAKE_SOURCE_DIR}/platform/psp/host/glut.cpp
  ${CMAKE_SOURCE_DIR}/platform/psp/host/loadexec.cpp
  ${CMAKE_SOURCE_DIR}/platform/psp/host/startup.cpp
  ${CMAKE_SOURCE_DIR}/platform/psp/host/threadman.cpp)
target_include_directories(colv_stand_in BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/platform/psp/include)
target_compile_options(colv_stand_in PRIVATE ${COLV_HANDHELD_FLAGS})
# The one part that speaks GLX, which needs the host's GL headers, never the console kit's.
add_library(colv_stand_in_glx OBJECT ${CMAKE_SOURCE_DIR}/platform/psp/host/glxwindow.cpp)
target_compile_options(colv_stand_in_glx PRIVATE ${COLV_HANDHELD_FLAGS})

# The set-up unit, compiled as for the console.
colv_handheld_objects(colv_stand_in_setup ${CMAKE_SOURCE_DIR}/platform/psp/psp-setup.cpp)
set(COLV_HOST_LIBRARIES X11::X11 OpenGL::GL OpenGL::GLX OpenGL::GLU Threads::Threads)

# main.o before psp-setup: the static constructors run in link order here,
# and the game's initialiser must run before setup_callbacks starts
# "update_thread". The stand-in's objects follow both. colv compiles
# nothing of its own, so CMake keeps the objects in this order.
add_executable(colv ${COLV_HOST_MAIN_O} $<TARGET_OBJECTS:colv_stand_in_setup>
  $<TARGET_OBJECTS:colv_stand_in> $<TARGET_OBJECTS:colv_stand_in_glx>)
set_target_properties(colv PROPERTIES LINKER_LANGUAGE CXX)
target_link_libraries(colv PRIVATE ${COLV_HOST_LIBRARIES})
# The module record's pointers live in a read-only section: fixed addresses.
# The C runtime calls the start-up's __wrap_main, which runs the game's main
# on "user_main".
target_link_options(colv PRIVATE -no-pie -Wl,--wrap=main)
