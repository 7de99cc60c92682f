# Hardening of the programs we ship, as Debian builds its packages: fortified libc calls, stack and control-flow protection, PIE, relocations read-only and bound at start.
#
# Only for the shipped host programs. colv is built without PIE on purpose
# (its module record must stay read-only, as on the console) and the console
# objects' flags are fixed by their target. A sanitized build is never shipped,
# and its allocator and interceptors replace what the fortified calls check.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

function(colv_harden target)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    return()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # _FORTIFY_SOURCE needs the optimiser's knowledge of object sizes; without
  # optimisation it checks nothing and glibc warns.
  target_compile_definitions(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  target_compile_options(${target} PRIVATE
    -fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
  # Each processor's own landing pads for indirect calls (GLUT calls the
  # game's callbacks through pointers): IBT and shadow-stack marks on x86,
  # BTI and return-address signing on arm64.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    target_compile_options(${target} PRIVATE -fcf-protection)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    target_compile_options(${target} PRIVATE -mbranch-protection=standard)
  endif()
  target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
endfunction()
