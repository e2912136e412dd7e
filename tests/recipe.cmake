# HACKING.md's recipe for a new text, walked in the test build. The fixture
# texts join the catalogue of the programs built with them (language.cpp
# compiled into each, so the library's copy is never linked in), and the
# browser's font subset made for them takes the fixture's file too, as a
# source outside HWIRODAM_SHOWN_TEXT_FILES's folders must be added there.
set(HWIRODAM_RECIPE_TEXTS "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/recipe_texts.inc")
set(HWIRODAM_RECIPE_WEB_FONT "${CMAKE_CURRENT_BINARY_DIR}/web-fonts/recipe/malgun.ttf")
function(hwirodam_recipe_web_font output)
  list(APPEND HWIRODAM_SHOWN_TEXT_FILES "${HWIRODAM_RECIPE_TEXTS}")
  hwirodam_web_korean_font("${output}")
endfunction()
hwirodam_recipe_web_font("${HWIRODAM_RECIPE_WEB_FONT}")
add_custom_target(hwirodam_recipe_web_font DEPENDS "${HWIRODAM_RECIPE_WEB_FONT}")

# The font tests themselves, over the fixture catalogue and its subset.
add_executable(web_font_recipe_test web_font_test.cpp)
target_link_libraries(web_font_recipe_test PRIVATE hwirodam_test_support GTest::gtest_main)
set_target_properties(web_font_recipe_test PROPERTIES
  CROSSCOMPILING_EMULATOR "${HWIRODAM_TEST_LAUNCHER}")
target_compile_definitions(web_font_recipe_test PRIVATE
  HWIRODAM_TEST_WEB_FONT="${HWIRODAM_RECIPE_WEB_FONT}"
  HWIRODAM_TEST_WEB_FULLER_FONT="${HWIRODAM_TEST_WEB_FULLER_FONT}"
  HWIRODAM_TEST_WEB_BUILTIN_FONT="${HWIRODAM_TEST_WEB_BUILTIN_FONT}"
  HWIRODAM_TEST_BUILTIN_FONT="${HWIRODAM_BUILTIN_FONT}")
add_dependencies(web_font_recipe_test hwirodam_recipe_web_font hwirodam_test_web_fonts)
gtest_discover_tests(web_font_recipe_test DISCOVERY_MODE PRE_TEST TEST_PREFIX "recipe."
                     PROPERTIES LABELS unit)
add_dependencies(hwirodam_unit_tests web_font_recipe_test)

# The walk's own checks, from the catalogue to the screen.
target_compile_definitions(recipe_text_test PRIVATE
  HWIRODAM_TEST_WEB_FONT="${HWIRODAM_TEST_WEB_FONT}"
  HWIRODAM_TEST_RECIPE_WEB_FONT="${HWIRODAM_RECIPE_WEB_FONT}")
add_dependencies(recipe_text_test hwirodam_recipe_web_font hwirodam_test_web_fonts)

foreach(target web_font_recipe_test recipe_text_test)
  target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/spaced_retrieval/language.cpp")
  target_compile_definitions(${target} PRIVATE
    HWIRODAM_EXTRA_TRANSLATIONS="${HWIRODAM_RECIPE_TEXTS}")
endforeach()
