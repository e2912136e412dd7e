# The real browser build in the two engines besides Chromium that older
# players' devices run: Firefox ESR over WebDriver BiDi and WebKitGTK (the
# engine of Safari) over WebDriver, each on its own, the main flows and the
# take-over by a second tab (web/tests/engines). Only reads build/web, so it
# runs beside the Chromium tests.
add_test(NAME web_engines COMMAND "${CMAKE_SOURCE_DIR}/web/tests/run" engines)
set_tests_properties(web_engines PROPERTIES
  FIXTURES_REQUIRED hwirodam_web
  TIMEOUT 1200)
