# Tests the forms of the version (cmake/version.cmake): cmake -DSOURCE_DIR=... -P version_forms.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/version.cmake)

# One refused version, in a cmake of its own, since a fatal error ends the script.
if(DEFINED REFUSE)
  colv_disc_version(shown "${REFUSE}")
  return()
endif()

set(failures 0)
macro(expect what got want)
  if(NOT "${got}" STREQUAL "${want}")
    message(SEND_ERROR "${what}: '${got}', expected '${want}'")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

# The console's x.yy DISC_VERSION.
foreach(case 1.0=1.00 1.2=1.02 2.15=2.15 1.99=1.99 10.5=10.05 01.07=1.07)
  string(REPLACE "=" ";" case ${case})
  list(GET case 0 version)
  list(GET case 1 want)
  colv_disc_version(got ${version})
  expect("DISC_VERSION of ${version}" "${got}" "${want}")
endforeach()
# x.yy cannot hold these; two releases would share a DISC_VERSION.
foreach(version 1.0.1 1.100 1 1.x "")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DREFUSE=${version} -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE status ERROR_VARIABLE said)
  if(status EQUAL 0 OR NOT said MATCHES "DISC_VERSION")
    message(SEND_ERROR "version '${version}' was not refused with a message naming DISC_VERSION: ${said}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# The release date from a changelog: the entry of the version asked for, not the latest.
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/version_forms.changelog)
file(WRITE ${changelog} "colvane3d (1.1) unstable; urgency=medium

  * Later.

 -- Someone <someone@colvane.example>  Tue, 2 Feb 2027 08:00:00 +0000

colvane3d (1.0) unstable; urgency=medium

  * First.

 -- Someone <someone@colvane.example>  Wed, 09 Sep 2026 23:59:59 +0000
")
foreach(case 1.1=2027-02-02 1.0=2026-09-09 0.9=)
  string(REPLACE "=" ";" case ${case})
  list(GET case 0 version)
  list(LENGTH case n)
  set(want "")
  if(n GREATER 1)
    list(GET case 1 want)
  endif()
  colv_changelog_date(got ${changelog} ${version})
  expect("changelog date of ${version}" "${got}" "${want}")
endforeach()
file(REMOVE ${changelog})

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
message(STATUS "version forms check out")
