# colv-bench (Google Benchmark, no-op GL) and colv-framebench (real GL); timed only by scripts/bench.
# Timings under a sanitizer mean nothing, and the allocation counter's own
# malloc would fight the sanitizer's, so those builds leave the benches out.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize" OR CMAKE_EXE_LINKER_FLAGS MATCHES "-fsanitize")
  return()
endif()

find_package(benchmark REQUIRED)

# The game and the drawing, as the desktop program compiles them.
set(COLV_BENCH_FRAME_SOURCES
  ${CMAKE_SOURCE_DIR}/frame/view.cpp
  ${CMAKE_SOURCE_DIR}/frame/draw.cpp)

add_executable(colv-bench
  ${CMAKE_SOURCE_DIR}/bench/colv_bench.cpp
  ${CMAKE_SOURCE_DIR}/bench/boards.cpp
  ${CMAKE_SOURCE_DIR}/bench/clock.cpp
  ${CMAKE_SOURCE_DIR}/bench/heapcount.cpp
  ${CMAKE_SOURCE_DIR}/bench/gl_null.cpp
  ${COLV_BENCH_FRAME_SOURCES}
  $<TARGET_OBJECTS:colv_game>)
target_include_directories(colv-bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(colv-bench PRIVATE benchmark::benchmark)

# Times nothing: checks that the boards are what the timings say they are and
# that a thousand played frames make no heap allocation.
add_test(NAME colv-bench-check COMMAND colv-bench --check)

# One frame's GL calls, written by the drawing code itself under the tests'
# recording GL (linked in place of the real one), for colv-framebench to replay.
add_executable(colv-framerecord
  ${CMAKE_SOURCE_DIR}/bench/framerecord.cpp
  ${CMAKE_SOURCE_DIR}/bench/boards.cpp
  ${CMAKE_SOURCE_DIR}/bench/clock.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/gl_record.cpp
  ${COLV_BENCH_FRAME_SOURCES}
  $<TARGET_OBJECTS:colv_game>)
target_include_directories(colv-framerecord PRIVATE ${CMAKE_SOURCE_DIR})

add_executable(colv-framebench
  ${CMAKE_SOURCE_DIR}/bench/framebench.cpp
  ${CMAKE_SOURCE_DIR}/bench/boards.cpp
  ${CMAKE_SOURCE_DIR}/bench/clock.cpp
  ${COLV_BENCH_FRAME_SOURCES}
  $<TARGET_OBJECTS:colv_game>)
target_include_directories(colv-framebench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(colv-framebench PRIVATE GLUT::GLUT OpenGL::GL OpenGL::GLU)

# Counts a program's buffer swaps from outside (LD_PRELOAD), for the handheld
# program's frame rate in scripts/bench-handheld.
add_library(colv-swapcount MODULE ${CMAKE_SOURCE_DIR}/bench/swapcount.c)
set_target_properties(colv-swapcount PROPERTIES PREFIX "lib")
