# The Windows program, cross-built in a tree of its own beside this one and
# run under Wine: the unit tests, simultaneous first writes to the log, the
# unpacked .zip and the installer, each played on a real (Xvfb) window, and
# the .zip's log held open by another program.
set(_win_tree "${CMAKE_BINARY_DIR}-windows")
set(_win_run "${CMAKE_CURRENT_SOURCE_DIR}/windows/run.py")
add_test(NAME windows_build COMMAND "${Python3_EXECUTABLE}" "${_win_run}" build
         "${CMAKE_SOURCE_DIR}" "${_win_tree}")
set_tests_properties(windows_build PROPERTIES TIMEOUT 1800 FIXTURES_SETUP windows_tree)
foreach(step imports unit race portable held installed)
  add_test(NAME windows_${step} COMMAND "${Python3_EXECUTABLE}" "${_win_run}" ${step} "${_win_tree}")
  set_tests_properties(windows_${step} PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED windows_tree)
endforeach()
