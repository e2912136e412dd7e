# libFuzzer targets need clang and a tree compiled for coverage, so they live
# in a build tree of their own beside this one. The test suite builds that
# tree (a fixture), then runs each target for a few seconds from the
# committed corpus; `make fuzz` runs them longer.
option(HWIRODAM_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(HWIRODAM_FUZZ)
  add_subdirectory("${CMAKE_CURRENT_SOURCE_DIR}/fuzz" "${CMAKE_CURRENT_BINARY_DIR}/fuzz")
else()
  set(_fuzz_script "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/run_fuzz.py")
  set(_fuzz_tree "${CMAKE_BINARY_DIR}-fuzz")
  add_test(NAME fuzz_build
    COMMAND "${Python3_EXECUTABLE}" "${_fuzz_script}" build
            --source "${CMAKE_SOURCE_DIR}" --build "${_fuzz_tree}")
  set_tests_properties(fuzz_build PROPERTIES FIXTURES_SETUP hwirodam_fuzz_tree TIMEOUT 900)
  foreach(target json_string csv_row wrap_text pointer_map)
    add_test(NAME fuzz_${target}
      COMMAND "${Python3_EXECUTABLE}" "${_fuzz_script}" run --seconds 5
              --source "${CMAKE_SOURCE_DIR}" --build "${_fuzz_tree}" ${target}_fuzz)
    set_tests_properties(fuzz_${target} PROPERTIES
      FIXTURES_REQUIRED hwirodam_fuzz_tree TIMEOUT 300)
  endforeach()
endif()
