# Random input against the real game; the session log is checked afterwards
# with Python's csv module. `make soak` runs the same program much longer.
add_executable(hwirodam_soak "${CMAKE_CURRENT_SOURCE_DIR}/soak/soak.cpp")
target_link_libraries(hwirodam_soak PRIVATE hwirodam_web)

# One run plays a whole game through among others; the other, on the
# smallest screen, is many short sessions.
add_test(NAME soak_short_1440x900
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/soak/run_soak.py"
          $<TARGET_FILE:hwirodam_soak> --frames 40000 --seed 17 --size 1440x900)
add_test(NAME soak_short_1100x740
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/soak/run_soak.py"
          $<TARGET_FILE:hwirodam_soak> --frames 8000 --seed 29 --size 1100x740
          --marathons 0 --first-completes 0)
set_tests_properties(soak_short_1440x900 soak_short_1100x740 PROPERTIES TIMEOUT 600)
