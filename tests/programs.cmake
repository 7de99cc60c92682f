# What every GoogleTest program shares: the board fixture and the scripted C library built once, and test code built for a quick compile.
#
# Included by tests/CMakeLists.txt and, for the rules' tests under qemu, by
# cmake/handheld-mipsel.cmake, after GoogleTest is found or built.

# The board fixture and the scripted clock and dice are the same in every test
# program (none of it depends on the desktop or handheld configuration), so
# they are compiled once per build instead of once per program.
add_library(colv_test_support OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/game/board_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/fake_libc.cpp)
target_include_directories(colv_test_support PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(colv_test_support PRIVATE GTest::gtest)

# A test program's own files compile without optimisation: GoogleTest's
# assertion macros take twice as long at -O2, and nothing they do is measured.
# The game's, frame's and kit's sources built into the program keep the
# build's flags, so what is tested is compiled as it ships.
function(colv_test_code target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
    if(path MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
      set_property(SOURCE ${source} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -O0)
    endif()
  endforeach()
endfunction()
colv_test_code(colv_test_support)
