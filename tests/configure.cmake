# Configuring a copy of the sources, natively and for the browser, leaves
# the copy exactly as it was: generated files go to the build trees only.
# After the browser build, so that its wasm libraries exist.
add_test(NAME configure_writes_no_sources
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/configure/test_configure_clean.py"
          "${CMAKE_SOURCE_DIR}")
set_tests_properties(configure_writes_no_sources PROPERTIES
  FIXTURES_REQUIRED hwirodam_web
  TIMEOUT 300)
