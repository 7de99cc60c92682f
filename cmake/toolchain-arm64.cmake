# Cross toolchain for arm64 Linux: Debian's aarch64 compiler against Debian's own arm64 libraries, programs run here under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 GL, GLU and GLUT are Debian's multiarch packages, installed beside
# the machine's own under /usr (libraries in /usr/lib/aarch64-linux-gnu), so
# the search root is the machine's and the library architecture picks the
# arm64 folder; programs found are always the machine's own.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# FindGLUT asks pkg-config first: the arm64 .pc files, not the machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# arm64 programs run under qemu-user; -L / lets them load the arm64 loader
# and libraries from the machine's multiarch folders.
find_program(COLV_QEMU_AARCH64 qemu-aarch64 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR ${COLV_QEMU_AARCH64} -L /)
