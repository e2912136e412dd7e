# The browser build in headless Chromium. Building it is the setup fixture of
# the browser tests, so every ctest run checks the current sources: the wasm
# libraries come from their cache (built once per machine, a few minutes), the
# game itself takes seconds. The browser tests install their pinned
# playwright-core when web/node_modules is missing or stale.
add_test(NAME web_build COMMAND "${CMAKE_SOURCE_DIR}/scripts/web-build")
set_tests_properties(web_build PROPERTIES
  FIXTURES_SETUP hwirodam_web
  RESOURCE_LOCK hwirodam_web_tree
  TIMEOUT 2400)

# A machine with few cores runs the test files one after the other: about
# ten minutes of whole levels played, each press after the half-second guard.
add_test(NAME web_browser COMMAND "${CMAKE_SOURCE_DIR}/web/tests/run")
set_tests_properties(web_browser PROPERTIES
  FIXTURES_REQUIRED hwirodam_web
  RESOURCE_LOCK hwirodam_web_tree
  TIMEOUT 1800)

# The page's pure modules (payload, log CSV, log rows and checkpoints, read-aloud words)
# under Node's own test runner: no build and no browser needed.
file(GLOB HWIRODAM_WEB_UNIT_TESTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/tests/unit/*.test.mjs")
add_test(NAME web_unit COMMAND node --test ${HWIRODAM_WEB_UNIT_TESTS})
set_tests_properties(web_unit PROPERTIES TIMEOUT 120)

# The native game's side of moving the family's facts between devices: the
# browser tests import the page's export with it and import its export back.
add_executable(family_file_tool family_file_tool.cpp)
target_link_libraries(family_file_tool PRIVATE hwirodam_test_support)
set_tests_properties(web_browser PROPERTIES
  ENVIRONMENT "HWIRODAM_FAMILY_TOOL=$<TARGET_FILE:family_file_tool>")
