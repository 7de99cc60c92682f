# colv-desktop's end-to-end cases (test_desktop.py), one ctest entry each, for the host build and for the cross builds that run the program under an emulator.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# A window on a virtual display, driven by keys and read by pixels; each case
# its own Xvfb, so they run side by side. In a cross build the program starts
# through the toolchain's emulator (qemu-user, or Wine for the Windows build),
# by a launcher beside it that the cases start as they would the program: the
# test itself is the same. Nothing is allowed for the emulator's slowness: the
# cases wait for what the screen shows, never for a time, and the piece falls
# by the clock.
#
# colv_desktop_e2e_tests(LABEL TARGET [test_desktop.py options...]) adds the
# entries LABEL.desktop.CASE and leaves their names in COLV_DESKTOP_E2E_TESTS,
# for a build to add properties of its own.
function(colv_desktop_e2e_tests label target)
  set(program $<TARGET_FILE:${target}>)
  if(CMAKE_CROSSCOMPILING)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
      message(FATAL_ERROR "${label}: a cross build's end-to-end tests need the toolchain's CMAKE_CROSSCOMPILING_EMULATOR")
    endif()
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\" \"" emulator)
    set(launcher ${CMAKE_CURRENT_BINARY_DIR}/${target}-emulated)
    file(GENERATE OUTPUT ${launcher}
      CONTENT "#!/bin/sh\n# ${target} through the build's emulator (${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}), as the end-to-end tests start it.\nexec \"${emulator}\" \"${program}\" \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(program ${launcher})
  endif()
  set(added "")
  foreach(case
      window
      first_piece_at_column_three
      right_arrow_moves_the_piece_one_column
      l_turns_the_view
      x_cycles_the_colours
      down_drops_and_locks_the_piece_and_a_full_well_ends_the_game
      escape_ends_with_status_zero_and_prints_nothing)
    add_test(NAME ${label}.desktop.${case}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/frame/test_desktop.py
              --program ${program} ${ARGN} DesktopTest.test_${case})
    # The harness bounds each wait itself; this only stops a hung run.
    set_tests_properties(${label}.desktop.${case} PROPERTIES TIMEOUT 600 LABELS ${label})
    list(APPEND added ${label}.desktop.${case})
  endforeach()
  set(COLV_DESKTOP_E2E_TESTS ${added} PARENT_SCOPE)
endfunction()
