# colv-desktop's end-to-end cases (test_desktop.py) as ctest entries, for each build of the desktop program that runs here.
#
# colv_desktop_e2e(NAME LABEL PROGRAM [test_desktop.py options...]) adds one
# entry NAME.CASE per case, each with its own Xvfb, so they can run side by
# side; their names are left in COLV_DESKTOP_E2E_TESTS for further properties.
function(colv_desktop_e2e name label program)
  set(added "")
  foreach(case
      window
      first_piece_at_column_three
      right_arrow_moves_the_piece_one_column
      l_turns_the_view
      x_cycles_the_colours
      down_drops_and_locks_the_piece_and_a_full_well_ends_the_game
      escape_ends_with_status_zero_and_prints_nothing)
    add_test(NAME ${name}.${case}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/frame/test_desktop.py
              --program ${program} ${ARGN} DesktopTest.test_${case})
    # The harness bounds each wait itself; this only stops a hung run.
    set_tests_properties(${name}.${case} PROPERTIES TIMEOUT 600 LABELS ${label})
    list(APPEND added ${name}.${case})
  endforeach()
  set(COLV_DESKTOP_E2E_TESTS ${added} PARENT_SCOPE)
endfunction()
