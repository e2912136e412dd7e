# Random input against the real game; the session log is checked afterwards
# with Python's csv module. `make soak` runs the same program much longer.
add_executable(hwirodam_soak "${CMAKE_CURRENT_SOURCE_DIR}/soak/soak.cpp")
target_link_libraries(hwirodam_soak PRIVATE hwirodam_web)

foreach(run IN ITEMS "1440x900;20000;17" "1100x740;8000;29")
  list(GET run 0 size)
  list(GET run 1 frames)
  list(GET run 2 seed)
  add_test(NAME soak_short_${size}
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/soak/run_soak.py"
            $<TARGET_FILE:hwirodam_soak> --frames ${frames} --seed ${seed} --size ${size})
  set_tests_properties(soak_short_${size} PROPERTIES TIMEOUT 600)
endforeach()
