# The forms of the project's one version (project() in CMakeLists.txt) that each deliverable carries.
#
# Included by CMakeLists.txt for every build, and with -P by the tests of
# these functions, so nothing here may need a project or a language.

# The console's package states its version as x.yy: 1.0 is "1.00", 1.2 is
# "1.02", 2.15 is "2.15". A third component or a minor version over 99 has no
# place in that form; two releases must never share one, so both are refused.
function(colv_disc_version out version)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "version '${version}' is not MAJOR.MINOR, which the console's x.yy DISC_VERSION needs")
  endif()
  set(major ${CMAKE_MATCH_1})
  math(EXPR minor "${CMAKE_MATCH_2}")
  if(minor GREATER 99)
    message(FATAL_ERROR "version '${version}': a minor version over 99 does not fit the console's x.yy DISC_VERSION")
  endif()
  if(minor LESS 10)
    set(minor "0${minor}")
  endif()
  math(EXPR major "${major}")
  set(${out} "${major}.${minor}" PARENT_SCOPE)
endfunction()

# The date (YYYY-MM-DD) of the changelog entry for a version, as the
# software-centre description's <releases> gives it; empty when the changelog
# has no entry for it. The changelog is Debian's format: a line
# "package (version) ...", then its trailer " -- Name <mail>  Sun, 13 Dec 2026 12:00:00 +0000".
function(colv_changelog_date out changelog version)
  file(STRINGS ${changelog} lines)
  set(inside OFF)
  set(date "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\)")
      if(CMAKE_MATCH_1 STREQUAL version)
        set(inside ON)
      else()
        set(inside OFF)
      endif()
    elseif(inside AND line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
      set(day ${CMAKE_MATCH_1})
      set(name ${CMAKE_MATCH_2})
      set(year ${CMAKE_MATCH_3})
      set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
      list(FIND months ${name} month)
      if(month LESS 0)
        message(FATAL_ERROR "${changelog}: '${name}' is not a month in the entry for ${version}")
      endif()
      math(EXPR month "${month} + 1")
      if(month LESS 10)
        set(month "0${month}")
      endif()
      string(LENGTH "${day}" digits)
      if(digits EQUAL 1)
        set(day "0${day}")
      endif()
      set(date "${year}-${month}-${day}")
      break()
    endif()
  endforeach()
  set(${out} "${date}" PARENT_SCOPE)
endfunction()
