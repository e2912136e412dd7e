# Checks on the sources themselves: the C++ formatting, clang-tidy's bugprone
# checks over this tree's compile_commands.json, the floors on the #include
# lines, the recipes' names in HACKING.md, README's figures against the
# benches' record, the content floor compiled without SDL, and the checkers'
# own tests.
find_program(HWIRODAM_CLANG_FORMAT NAMES clang-format clang-format-14)
find_program(HWIRODAM_CLANG_TIDY NAMES clang-tidy clang-tidy-14)
set(_checks "${CMAKE_CURRENT_SOURCE_DIR}/checks")

add_test(NAME lint_format
  COMMAND "${Python3_EXECUTABLE}" "${_checks}/format.py" "${CMAKE_SOURCE_DIR}"
          --clang-format "${HWIRODAM_CLANG_FORMAT}")
add_test(NAME lint_tidy
  COMMAND "${Python3_EXECUTABLE}" "${_checks}/tidy.py" "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}"
          --clang-tidy "${HWIRODAM_CLANG_TIDY}")
add_test(NAME lint_floors COMMAND "${Python3_EXECUTABLE}" "${_checks}/floors.py" "${CMAKE_SOURCE_DIR}")
# The family checks' table of characters no screen shows, against Debian's
# Unicode data.
add_test(NAME lint_unicode_table
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/scripts/unicode-ignorables"
          --check "${CMAKE_SOURCE_DIR}/spaced_retrieval/family/ignorable_code_points.inc")
add_test(NAME lint_recipes COMMAND "${Python3_EXECUTABLE}" "${_checks}/recipes.py" "${CMAKE_SOURCE_DIR}")
add_test(NAME lint_figures COMMAND "${Python3_EXECUTABLE}" "${_checks}/figures.py" "${CMAKE_SOURCE_DIR}")
add_test(NAME lint_content_floor
  COMMAND "${Python3_EXECUTABLE}" "${_checks}/content_floor.py" "${CMAKE_SOURCE_DIR}"
          "${CMAKE_BINARY_DIR}")
add_test(NAME lint_checkers
  COMMAND "${Python3_EXECUTABLE}" "${_checks}/checks_test.py"
          --clang-format "${HWIRODAM_CLANG_FORMAT}" --clang-tidy "${HWIRODAM_CLANG_TIDY}")
set_tests_properties(lint_tidy PROPERTIES TIMEOUT 900)
