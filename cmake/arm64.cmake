# The desktop program for arm64 Linux (Raspberry Pi OS 64-bit, Debian and Ubuntu for arm64), its Debian package, and their end-to-end tests under qemu-aarch64.
include(cmake/desktop.cmake)
if(COLV_PACKAGE)
  set(COLV_DEB_ARCHITECTURE arm64)
  include(cmake/packaging.cmake)
endif()

# The game's unit tests run natively in the host presets (the rules are
# checked on another processor by handheld-mipsel); here the program is
# tried as a player on an arm64 machine uses it.
if(COLV_TESTS)
  include(tests/frame/desktop-e2e.cmake)
  colv_desktop_e2e_tests(e2e-arm64 colv-desktop)
  if(COLV_PACKAGE)
    add_subdirectory(tests/package)
  endif()
endif()
