# No test escapes a tier: tests/CMakeLists.txt labels and checks its own,
# so a test registered in any other directory stops the configuration.
function(hwirodam_tests_outside dir out)
  set(found "")
  if(NOT dir STREQUAL "${CMAKE_SOURCE_DIR}/tests")
    get_property(tests DIRECTORY "${dir}" PROPERTY TESTS)
    foreach(test ${tests})
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${dir}")
      list(APPEND found "${test} (${rel})")
    endforeach()
  endif()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    hwirodam_tests_outside("${sub}" more)
    list(APPEND found ${more})
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
function(hwirodam_check_tests_outside)
  hwirodam_tests_outside("${CMAKE_SOURCE_DIR}" untiered)
  if(untiered)
    message(FATAL_ERROR "Tests outside tests/, where no tier reaches them: ${untiered}. "
                        "Register them from a tests/<file>.cmake listed in HWIRODAM_TEST_TIERS.")
  endif()
endfunction()
# Deferred to the end of the top CMakeLists.txt, so every directory has been
# read; include this from there.
cmake_language(DEFER CALL hwirodam_check_tests_outside)
