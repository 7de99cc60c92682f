# The console itself: main.o and psp-setup.o with the console's flags, our own start-up code and runtime, and console programs linked from them.
enable_language(ASM)

# What runs on the console's processor: MIPS II (it lacks the MIPS32
# multiply-add and count-leading-zeros encodings), little-endian, no
# position-independent calls or GOT (no dynamic linker), no small-data section
# (one global pointer per module), a single-precision FPU, and nothing from a
# hosted C library. Its FPU has 32 single registers where MIPS II names only
# the even ones, so the assembler's warnings about odd registers are noise here.
set(COLV_HANDHELD_FLAGS
  -march=mips2 -mabi=32 -EL
  -mno-abicalls -fno-pic -G0
  -mhard-float -msingle-float -mno-check-zero-division
  -ffreestanding -fno-builtin
  -ffunction-sections -fdata-sections
  -Wa,--no-warn
  # The runtime has no unwinder and no type information: nothing may throw.
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
set(COLV_CONSOLE_DIR ${CMAKE_SOURCE_DIR}/platform/psp/console)
set(COLV_CONSOLE_LDSCRIPT ${COLV_CONSOLE_DIR}/console.ld)
include(cmake/console-module.cmake)

# The import stubs, generated from the one table of library, function and NID.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(COLV_CONSOLE_IMPORTS ${CMAKE_BINARY_DIR}/console/imports.S)
add_custom_command(
  OUTPUT ${COLV_CONSOLE_IMPORTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/console
  COMMAND Python3::Interpreter ${COLV_CONSOLE_DIR}/gen-imports.py ${COLV_CONSOLE_DIR}/imports.txt ${COLV_CONSOLE_IMPORTS}
  DEPENDS ${COLV_CONSOLE_DIR}/gen-imports.py ${COLV_CONSOLE_DIR}/imports.txt
  VERBATIM
  COMMENT "Generating the console's import stubs")

# The start-up code goes first in every link, the runtime last.
colv_handheld_objects(colv_console_start ${COLV_CONSOLE_DIR}/start.S ${COLV_CONSOLE_DIR}/start.c ${COLV_CONSOLE_DIR}/exports.c)
colv_handheld_objects(colv_console_runtime
  ${COLV_CONSOLE_DIR}/runtime.c ${COLV_CONSOLE_DIR}/softfloat.c ${COLV_CONSOLE_IMPORTS})
# Keeps the compiler from turning memset's and memcpy's own loops into calls of themselves.
target_compile_options(colv_console_runtime PRIVATE -fno-tree-loop-distribute-patterns)

# colv_console_program(NAME [SOURCES file...] [OBJECTS object-file...] [DEPENDS target...])
# Links NAME.elf, an executable the console's loader takes: the start-up code,
# then OBJECTS in the order given, then the objects of SOURCES, then the
# runtime. The start-up code runs the static constructors from the last to the
# first, so pass psp-setup.o before the game's objects: the game's
# initialiser then runs first, as on the platform. DEPENDS names the targets
# that make OBJECTS when they come from another folder.
function(colv_console_program name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;OBJECTS;DEPENDS")
  set(own)
  if(ARG_SOURCES)
    colv_handheld_objects(${name}_objects ${ARG_SOURCES})
    set(own $<TARGET_OBJECTS:${name}_objects>)
  endif()
  set(elf ${CMAKE_CURRENT_BINARY_DIR}/${name}.elf)
  add_custom_command(
    OUTPUT ${elf}
    COMMAND ${CMAKE_LINKER} -EL -T ${COLV_CONSOLE_LDSCRIPT} -z max-page-size=256
      -Map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map -o ${elf}
      $<TARGET_OBJECTS:colv_console_start> ${ARG_OBJECTS} ${own} $<TARGET_OBJECTS:colv_console_runtime>
    DEPENDS colv_console_start colv_console_runtime $<TARGET_OBJECTS:colv_console_start>
      $<TARGET_OBJECTS:colv_console_runtime> ${COLV_CONSOLE_LDSCRIPT} ${ARG_OBJECTS} ${ARG_DEPENDS}
      $<$<BOOL:${ARG_SOURCES}>:${name}_objects> ${own}
    COMMAND_EXPAND_LISTS
    VERBATIM
    COMMENT "Linking the console program ${name}.elf")
  add_custom_target(${name} ALL DEPENDS ${elf})

  # The same inputs in the same order, one a line: the relocatable module's
  # link reads them (as ld's @file) and so does the test that links them
  # again at other addresses.
  set(inputs $<TARGET_OBJECTS:colv_console_start> ${ARG_OBJECTS} ${own} $<TARGET_OBJECTS:colv_console_runtime>)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.objects CONTENT "$<JOIN:${inputs},\n>\n")
  set_property(TARGET ${name} PROPERTY COLV_LINK_INPUTS "${inputs}")
  set_property(TARGET ${name} PROPERTY COLV_LINK_DEPENDS
    colv_console_start colv_console_runtime ${ARG_DEPENDS} $<$<BOOL:${ARG_SOURCES}>:${name}_objects>)
endfunction()

# colv_console_module_prx(NAME)
# Links the program NAME again at address 0 with its relocations kept and
# turns that into NAME.prx, the relocatable module the system's loader places
# where it likes (make-prx.py says what it refuses). The objects are NAME.elf's own.
function(colv_console_module_prx name)
  set(linked ${CMAKE_CURRENT_BINARY_DIR}/${name}.reloc.elf)
  set(prx ${CMAKE_CURRENT_BINARY_DIR}/${name}.prx)
  get_property(inputs TARGET ${name} PROPERTY COLV_LINK_INPUTS)
  get_property(depends TARGET ${name} PROPERTY COLV_LINK_DEPENDS)
  add_custom_command(
    OUTPUT ${prx}
    COMMAND ${CMAKE_LINKER} -EL --defsym=__colv_link_base=0 -T ${COLV_CONSOLE_LDSCRIPT} -z max-page-size=256
      --emit-relocs -o ${linked} @${CMAKE_CURRENT_BINARY_DIR}/${name}.objects
    COMMAND Python3::Interpreter ${COLV_CONSOLE_DIR}/make-prx.py ${linked} ${prx}
    DEPENDS ${depends} ${inputs} ${COLV_CONSOLE_LDSCRIPT} ${COLV_CONSOLE_DIR}/make-prx.py
      ${CMAKE_CURRENT_BINARY_DIR}/${name}.objects
    COMMAND_EXPAND_LISTS
    VERBATIM
    COMMENT "Linking the relocatable module ${name}.prx")
  add_custom_target(${name}-prx ALL DEPENDS ${prx})
endfunction()

# colv_console_package(NAME PROGRAM program OUTPUT path TITLE title DISC_VERSION version)
# The console's package of PROGRAM's relocatable module: EBOOT.PBP with its
# PARAM.SFO, the menu's pictures and the module. Only the title, the disc
# version and the file's place vary; the rest is the game's own (pbp.py).
set(COLV_DISC_ID CLVN00001 CACHE STRING "The game's own 4-letter, 5-digit id in the package (no commercial game's)")
set(COLV_CONSOLE_PICTURES ${COLV_CONSOLE_DIR}/package)
function(colv_console_package name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PROGRAM;OUTPUT;TITLE;DISC_VERSION" "")
  set(prx ${CMAKE_CURRENT_BINARY_DIR}/${ARG_PROGRAM}.prx)
  get_filename_component(folder ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND Python3::Interpreter ${COLV_CONSOLE_DIR}/pbp.py pack --out ${ARG_OUTPUT}
      --title ${ARG_TITLE} --disc-id ${COLV_DISC_ID} --disc-version ${ARG_DISC_VERSION}
      --icon0 ${COLV_CONSOLE_PICTURES}/ICON0.PNG --pic1 ${COLV_CONSOLE_PICTURES}/PIC1.PNG --module ${prx}
    DEPENDS ${ARG_PROGRAM}-prx ${prx} ${COLV_CONSOLE_DIR}/pbp.py
      ${COLV_CONSOLE_PICTURES}/ICON0.PNG ${COLV_CONSOLE_PICTURES}/PIC1.PNG
    VERBATIM
    COMMENT "Packing ${ARG_OUTPUT}")
  add_custom_target(${name} ALL DEPENDS ${ARG_OUTPUT})
endfunction()

# The object module main and the set-up unit, as the console's link takes them.
colv_console_module()

if(COLV_TESTS)
  add_subdirectory(tests/platform/psp/console)
endif()

# The programs on it: colv.elf and its package.
include(cmake/handheld-psp-colv.cmake)
