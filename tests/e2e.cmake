# The real program under a real X server, as a person uses it.
add_test(NAME e2e_native_window
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/e2e/native_window.py" "${CMAKE_BINARY_DIR}")
set_tests_properties(e2e_native_window PROPERTIES TIMEOUT 300 RUN_SERIAL FALSE)

# Its ways out (terminal closed, display gone, no display) and a double click.
add_test(NAME e2e_native_exits
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/e2e/native_exits.py" "${CMAKE_BINARY_DIR}")
set_tests_properties(e2e_native_exits PROPERTIES TIMEOUT 300)

# The browser build's error path, in a build of its own made for this test.
add_test(NAME web_fault_browser COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/e2e/web_fault_browser")
set_tests_properties(web_fault_browser PROPERTIES RESOURCE_LOCK hwirodam_web_tree TIMEOUT 1200)

# A 4K desktop, a press that slides off an option, a stopped run that goes on.
add_test(NAME e2e_native_player
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/e2e/native_player.py" "${CMAKE_BINARY_DIR}")
set_tests_properties(e2e_native_player PROPERTIES TIMEOUT 600)

# Hangul typed into a caregiver's text field by xdotool, ending in a stored fact.
add_executable(hwirodam_type_fact "${CMAKE_CURRENT_SOURCE_DIR}/e2e/type_fact.cpp")
target_link_libraries(hwirodam_type_fact PRIVATE hwirodam_presentation hwirodam_image_library)
add_test(NAME e2e_native_typing
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/e2e/native_typing.py"
          $<TARGET_FILE:hwirodam_type_fact>)
set_tests_properties(e2e_native_typing PROPERTIES TIMEOUT 300)

# Pictures through the game's loader with SDL_image, and with a broken copy
# of it found first (the tool links the game's layers, not SDL_image).
add_executable(hwirodam_read_picture "${CMAKE_CURRENT_SOURCE_DIR}/e2e/read_picture.cpp")
target_link_libraries(hwirodam_read_picture PRIVATE hwirodam_presentation)
add_test(NAME e2e_picture_library
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/e2e/picture_library.py"
          $<TARGET_FILE:hwirodam_read_picture>)
set_tests_properties(e2e_picture_library PROPERTIES TIMEOUT 120)

# A caregiver types a fact in Hangul into the real game's form, previews and
# stores it, and meets it in the family game; the screens are kept as PNGs.
add_test(NAME e2e_native_caregiver
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/e2e/native_caregiver.py" "${CMAKE_BINARY_DIR}")
set_tests_properties(e2e_native_caregiver PROPERTIES TIMEOUT 600)

# The caregiver's records over a year of play: the view looked at, the report
# handed to the opener and printed by headless Chromium on one A4 page.
add_test(NAME e2e_native_records
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/e2e/native_records.py" "${CMAKE_BINARY_DIR}")
set_tests_properties(e2e_native_records PROPERTIES TIMEOUT 600)

# Reading aloud through a speech-dispatcher of the test's own, whose stand-in
# output module writes down each text it is given.
if(HWIRODAM_SPEECHD_INCLUDE_DIR)
  add_executable(read_aloud_speechd_test "${CMAKE_CURRENT_SOURCE_DIR}/e2e/read_aloud_speechd_test.cpp")
  target_include_directories(read_aloud_speechd_test PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(read_aloud_speechd_test PRIVATE hwirodam_test_support GTest::gtest_main)
  # One process a test: the library starts its daemon once per process.
  set_target_properties(read_aloud_speechd_test PROPERTIES CROSSCOMPILING_EMULATOR "${HWIRODAM_TEST_LAUNCHER}")
  gtest_discover_tests(read_aloud_speechd_test DISCOVERY_MODE PRE_TEST TEST_PREFIX e2e_native_read_aloud.
    PROPERTIES LABELS integration TIMEOUT 300)
endif()
