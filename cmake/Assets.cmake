# The game's data files in the build tree. The Korean font is data, not
# source: it is copied from the system, never into the source tree. A native
# build puts it with the game's own assets into an assets/ directory beside
# its programs, which is where a program run from the build tree looks; the
# browser build packs a subset of it instead (cmake/Web.cmake).

set(HWIRODAM_GAME_ASSETS "${CMAKE_SOURCE_DIR}/spaced_retrieval/assets")
# The resource base directory of programs run from this build tree.
set(HWIRODAM_DEV_DATA_DIR "${HWIRODAM_BIN_DIR}")
set(HWIRODAM_FONT_SUBSET "${CMAKE_SOURCE_DIR}/scripts/font-subset")

if(NOT EXISTS "${HWIRODAM_KOREAN_FONT}")
  message(WARNING "Korean font not found at ${HWIRODAM_KOREAN_FONT}; "
                  "set HWIRODAM_KOREAN_FONT to a Korean TrueType file")
endif()

if(NOT EMSCRIPTEN)
  set(HWIRODAM_ASSET_FONT "${HWIRODAM_DEV_DATA_DIR}/assets/fonts/malgun.ttf")
  if(EXISTS "${HWIRODAM_KOREAN_FONT}")
    configure_file("${HWIRODAM_KOREAN_FONT}" "${HWIRODAM_ASSET_FONT}" COPYONLY)
    install(FILES "${HWIRODAM_ASSET_FONT}" DESTINATION ${CMAKE_INSTALL_DATADIR}/hwirodam/assets/fonts)
  endif()
  # The pictures beside it; a changed or new one is copied on the next build.
  file(GLOB_RECURSE _hwirodam_assets CONFIGURE_DEPENDS "${HWIRODAM_GAME_ASSETS}/*")
  list(FILTER _hwirodam_assets EXCLUDE REGEX "/\\.gitkeep$")
  foreach(_asset ${_hwirodam_assets})
    file(RELATIVE_PATH _rel "${HWIRODAM_GAME_ASSETS}" "${_asset}")
    configure_file("${_asset}" "${HWIRODAM_DEV_DATA_DIR}/assets/${_rel}" COPYONLY)
  endforeach()
  file(MAKE_DIRECTORY "${HWIRODAM_DEV_DATA_DIR}/assets/icons")
endif()

# The texts the game and the host page show, for the browser's font subset:
# the game's sources and the page's files.
file(GLOB HWIRODAM_SHOWN_TEXT_FILES CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/spaced_retrieval/*.cpp" "${CMAKE_SOURCE_DIR}/spaced_retrieval/*.h"
  "${CMAKE_SOURCE_DIR}/spaced_retrieval/*/*.cpp" "${CMAKE_SOURCE_DIR}/spaced_retrieval/*/*.h"
  "${CMAKE_SOURCE_DIR}/shared/*.cpp" "${CMAKE_SOURCE_DIR}/shared/*.h"
  "${CMAKE_SOURCE_DIR}/web/*.js" "${CMAKE_SOURCE_DIR}/web/*.html" "${CMAKE_SOURCE_DIR}/web/*.css"
  "${CMAKE_SOURCE_DIR}/web/js/*/*.js")

# Writes the part of the font INPUT that the browser build needs into OUTPUT:
#   hwirodam_font_subset(INPUT OUTPUT [HANGUL] [ASCII] [UNHINTED] [TEXT_FROM file...])
function(hwirodam_font_subset input output)
  cmake_parse_arguments(PARSE_ARGV 2 arg "HANGUL;ASCII;UNHINTED" "" "TEXT_FROM")
  set(flags "")
  if(arg_HANGUL)
    list(APPEND flags --hangul)
  endif()
  if(arg_ASCII)
    list(APPEND flags --ascii)
  endif()
  if(arg_UNHINTED)
    list(APPEND flags --unhinted)
  endif()
  if(arg_TEXT_FROM)
    list(APPEND flags --text-from ${arg_TEXT_FROM})
  endif()
  get_filename_component(name "${output}" NAME)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${HWIRODAM_FONT_SUBSET}" "${input}" "${output}" ${flags}
    DEPENDS "${input}" "${HWIRODAM_FONT_SUBSET}" ${arg_TEXT_FROM}
    COMMENT "Font subset ${name}"
    VERBATIM)
endfunction()

# The browser build's Korean font, packed with the game for the first visit:
# ASCII and every character the game and the page show, nothing more. The
# coverage test checks this very file.
function(hwirodam_web_korean_font output)
  hwirodam_font_subset("${HWIRODAM_KOREAN_FONT}" "${output}" ASCII
                       TEXT_FROM ${HWIRODAM_SHOWN_TEXT_FILES})
endfunction()

# The fuller Korean font: every Hangul syllable besides the characters above,
# fetched only when a family fact has one the packed subset lacks. The page
# draws with it and the game switches to it, so it holds all the subset has:
# the game's own texts then draw exactly as before.
function(hwirodam_web_hangul_font output)
  hwirodam_font_subset("${HWIRODAM_KOREAN_FONT}" "${output}" HANGUL ASCII
                       TEXT_FROM ${HWIRODAM_SHOWN_TEXT_FILES})
endfunction()

# The browser build's built-in fallback font: the ASCII of the native one,
# without the instructions its FreeType has no interpreter for.
if(NOT DEFINED HWIRODAM_BUILTIN_FONT_SOURCE)
  set(HWIRODAM_BUILTIN_FONT_SOURCE "${HWIRODAM_BUILTIN_FONT}")
endif()
function(hwirodam_web_builtin_font output)
  hwirodam_font_subset("${HWIRODAM_BUILTIN_FONT_SOURCE}" "${output}" ASCII UNHINTED)
endfunction()

# The built-in font, turned into a byte array at build time.
function(hwirodam_embed_file input output symbol)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P "${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake"
    DEPENDS "${input}" "${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake"
    COMMENT "Embedding ${input}"
    VERBATIM)
endfunction()
