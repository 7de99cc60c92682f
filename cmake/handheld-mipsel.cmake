# The console's processor: the object module main.o and the set-up unit psp-setup.o, and the rules' tests under qemu.
#
# Two flag sets, on purpose. The code that ships (main.o, psp-setup.o) is built
# the way the console runs it: MIPS32 little-endian, no position-independent
# calls (the console loads modules without a dynamic linker or GOT), no
# small-data section (the module has a single global pointer), and a
# single-precision FPU only. Debian's mipsel C library and libstdc++ are built
# for the opposite choices (PIC, abicalls, double-precision FPU), so objects
# with the console's flags cannot be linked against them. The rules' tests
# therefore use Debian's own mipsel ABI: same processor family, same
# endianness, same 32-bit int and pointer, so the same boards and scores must
# give the same results there as on the host.
set(COLV_HANDHELD_FLAGS
  -march=mips32 -mabi=32 -EL
  -mno-abicalls -fno-pic -G0
  -mhard-float -msingle-float
  -ffunction-sections -fdata-sections)

include(cmake/console-module.cmake)
colv_console_module()

if(COLV_TESTS)
  # GoogleTest built from Debian's sources with the cross compiler: the host's
  # prebuilt libgtest is for the wrong processor.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)
  include(tests/programs.cmake)
  add_subdirectory(tests/game)
  add_subdirectory(tests/platform/psp)
endif()
