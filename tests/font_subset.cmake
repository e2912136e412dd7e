# The browser build's font subsets, made in this tree by the same rules as in
# the browser build, for web_font_test to check glyph by glyph.
set(HWIRODAM_TEST_WEB_FONT "${CMAKE_CURRENT_BINARY_DIR}/web-fonts/malgun.ttf")
set(HWIRODAM_TEST_WEB_FULLER_FONT "${CMAKE_CURRENT_BINARY_DIR}/web-fonts/hangul.ttf")
set(HWIRODAM_TEST_WEB_BUILTIN_FONT "${CMAKE_CURRENT_BINARY_DIR}/web-fonts/builtin-ascii.ttf")
hwirodam_web_korean_font("${HWIRODAM_TEST_WEB_FONT}")
hwirodam_web_hangul_font("${HWIRODAM_TEST_WEB_FULLER_FONT}")
hwirodam_web_builtin_font("${HWIRODAM_TEST_WEB_BUILTIN_FONT}")
add_custom_target(hwirodam_test_web_fonts
  DEPENDS "${HWIRODAM_TEST_WEB_FONT}" "${HWIRODAM_TEST_WEB_FULLER_FONT}" "${HWIRODAM_TEST_WEB_BUILTIN_FONT}")
add_dependencies(web_font_test hwirodam_test_web_fonts)
target_compile_definitions(web_font_test PRIVATE
  HWIRODAM_TEST_WEB_FONT="${HWIRODAM_TEST_WEB_FONT}"
  HWIRODAM_TEST_WEB_FULLER_FONT="${HWIRODAM_TEST_WEB_FULLER_FONT}"
  HWIRODAM_TEST_WEB_BUILTIN_FONT="${HWIRODAM_TEST_WEB_BUILTIN_FONT}"
  HWIRODAM_TEST_BUILTIN_FONT="${HWIRODAM_BUILTIN_FONT}")
