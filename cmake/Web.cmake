# Browser build (Emscripten). Included before the dependencies are looked up:
# SDL2, SDL2_ttf and SDL2_image come from the static libraries that
# scripts/build-wasm-deps installs into a cache prefix outside the clone, never
# from Emscripten's own ports (those download at build time).

if(DEFINED ENV{HWIRODAM_WASM_CACHE})
  set(_hwirodam_wasm_default "$ENV{HWIRODAM_WASM_CACHE}/current")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_hwirodam_wasm_default "$ENV{XDG_CACHE_HOME}/hwirodam-wasm/current")
else()
  set(_hwirodam_wasm_default "$ENV{HOME}/.cache/hwirodam-wasm/current")
endif()
set(HWIRODAM_WASM_PREFIX "${_hwirodam_wasm_default}"
    CACHE PATH "Prefix holding the wasm builds of SDL2, FreeType, SDL2_ttf and SDL2_image")
if(NOT EXISTS "${HWIRODAM_WASM_PREFIX}/lib/cmake/SDL2/SDL2Config.cmake")
  message(FATAL_ERROR "No wasm SDL2 in ${HWIRODAM_WASM_PREFIX}: run scripts/build-wasm-deps "
                      "(or scripts/web-build, which runs it)")
endif()

# The toolchain searches only below its root paths; the prefix becomes one.
list(PREPEND CMAKE_FIND_ROOT_PATH "${HWIRODAM_WASM_PREFIX}")
list(PREPEND CMAKE_PREFIX_PATH "${HWIRODAM_WASM_PREFIX}")
# Explicit package directories keep Emscripten's SDL port stub out of the way.
set(SDL2_DIR "${HWIRODAM_WASM_PREFIX}/lib/cmake/SDL2" CACHE PATH "" FORCE)
set(SDL2_ttf_DIR "${HWIRODAM_WASM_PREFIX}/lib/cmake/SDL2_ttf" CACHE PATH "" FORCE)
set(SDL2_image_DIR "${HWIRODAM_WASM_PREFIX}/lib/cmake/SDL2_image" CACHE PATH "" FORCE)
# FreeType is found by cache variables of its own: a tree configured against
# an earlier prefix would go on linking that prefix's library.
set(FREETYPE_INCLUDE_DIR_freetype2 "${HWIRODAM_WASM_PREFIX}/include/freetype2" CACHE PATH "" FORCE)
set(FREETYPE_INCLUDE_DIR_ft2build "${HWIRODAM_WASM_PREFIX}/include/freetype2" CACHE PATH "" FORCE)
set(FREETYPE_LIBRARY_RELEASE "${HWIRODAM_WASM_PREFIX}/lib/libfreetype.a" CACHE FILEPATH "" FORCE)

# Emscripten's default build cannot catch C++ exceptions: WebAssembly
# exception handling, compiled and linked, keeps the game's error paths alive.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

set(HWIRODAM_WEB_PAGE_DIR "${CMAKE_SOURCE_DIR}/web")
find_program(HWIRODAM_ESBUILD esbuild HINTS "${HWIRODAM_WEB_PAGE_DIR}/node_modules/.bin" NO_DEFAULT_PATH)

# Emscripten's JavaScript around the wasm, minified as the page's files are:
# its own minifier (Closure) needs Java, which the build does without. Called
# where the program is made.
function(hwirodam_web_minify_glue target)
  if(HWIRODAM_ESBUILD)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND "${HWIRODAM_ESBUILD}" "$<TARGET_FILE:${target}>" --minify --charset=utf8 --log-level=warning
              "--outfile=$<TARGET_FILE:${target}>.min"
      COMMAND "${CMAKE_COMMAND}" -E rename "$<TARGET_FILE:${target}>.min" "$<TARGET_FILE:${target}>"
      COMMENT "Minifying ${target}.js"
      VERBATIM)
  endif()
endfunction()

# What the browser fetches on a first visit is kept small. The packed assets
# hold a subset of the Korean font (the game's and the page's characters
# only; the fuller font comes when a family fact needs it), and the built-in
# fallback font, which needs no Korean glyphs, is DejaVu Sans Bold's ASCII.
set(HWIRODAM_WEB_ASSETS "${CMAKE_BINARY_DIR}/web-assets")
set(HWIRODAM_ASSET_FONT "${HWIRODAM_WEB_ASSETS}/fonts/malgun.ttf")
set(HWIRODAM_BUILTIN_FONT_SOURCE "${HWIRODAM_BUILTIN_FONT}")
set(HWIRODAM_BUILTIN_FONT "${CMAKE_BINARY_DIR}/web-fonts/builtin-ascii.ttf")
file(GLOB_RECURSE _hwirodam_game_assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/spaced_retrieval/assets/*")
list(FILTER _hwirodam_game_assets EXCLUDE REGEX "/\\.gitkeep$")
# The font packed is the subset made below, never a font left in the sources.
list(FILTER _hwirodam_game_assets EXCLUDE REGEX "/assets/fonts/")
foreach(_asset ${_hwirodam_game_assets})
  file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}/spaced_retrieval/assets" "${_asset}")
  configure_file("${_asset}" "${HWIRODAM_WEB_ASSETS}/${_rel}" COPYONLY)
endforeach()

# No debug information, and everything built for size: the libraries with
# -Oz (build-wasm-deps), the game's own code and the link's wasm-opt pass
# with -Oz too, the game's code and the C and C++ runtimes optimised across
# their files at the link (-flto). Against -O2 this is 15 % less wasm to
# download; the frames cost more time to step, but the loop sleeps on every
# still screen, and a key still changes the frame within one.
set(HWIRODAM_WEB_OPT "-Oz" CACHE STRING "Optimisation of the game's own code and of the link, in the browser build")
foreach(_lang C CXX)
  set(CMAKE_${_lang}_FLAGS_RELEASE "${HWIRODAM_WEB_OPT} -flto -DNDEBUG")
  set(CMAKE_${_lang}_FLAGS_MINSIZEREL "-Os -DNDEBUG")
endforeach()

# Emscripten's JavaScript passes need Debian's Node modules at link time, and its
# wrappers are quickest on the system Python; both go on the link command itself
# so that a bare ninja run works as well as a preset build.
set(_hwirodam_web_link_env "NODE_PATH=/usr/share/nodejs")
if(EXISTS /usr/bin/python3)
  list(APPEND _hwirodam_web_link_env "EMSDK_PYTHON=/usr/bin/python3")
endif()


function(_hwirodam_web_setup)
  if(NOT TARGET hwirodam)
    return()
  endif()
  hwirodam_web_korean_font("${HWIRODAM_ASSET_FONT}")
  hwirodam_web_builtin_font("${HWIRODAM_BUILTIN_FONT}")
  # Beside the page, not in the packed data: most players never fetch it.
  set(_hangul_font "${HWIRODAM_BIN_DIR}/fonts/hangul.ttf")
  hwirodam_web_hangul_font("${_hangul_font}")
  add_custom_target(hwirodam_web_fonts DEPENDS "${HWIRODAM_ASSET_FONT}" "${HWIRODAM_BUILTIN_FONT}"
                                               "${_hangul_font}")
  add_dependencies(hwirodam_presentation hwirodam_web_fonts)
  add_dependencies(hwirodam hwirodam_web_fonts)
  set(_assets "${HWIRODAM_ASSET_FONT}")
  foreach(_asset ${_hwirodam_game_assets})
    file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}/spaced_retrieval/assets" "${_asset}")
    list(APPEND _assets "${HWIRODAM_WEB_ASSETS}/${_rel}")
  endforeach()
  set_target_properties(hwirodam PROPERTIES
    SUFFIX ".js"
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;${_hwirodam_web_link_env}"
    # The asset package is made at link time: a changed asset relinks.
    LINK_DEPENDS "${_assets}")
  target_link_options(hwirodam PRIVATE
    # Emscripten 3.1.6 otherwise links its JavaScript SDL1 shim, which quietly
    # stands in for any SDL symbol the real library does not resolve.
    "-sUSE_SDL=0"
    "${HWIRODAM_WEB_OPT}"
    "-flto"
    # wasm-opt's passes again until they find nothing more to take out.
    "-sBINARYEN_EXTRA_PASSES=--converge"
    # The smaller allocator: the game allocates little once a screen is up.
    "-sMALLOC=emmalloc"
    # No glue for what the page never hands the game, nor for browsers
    # without TextDecoder (every browser the game runs in has it).
    "-sINCOMING_MODULE_JS_API=['canvas','preRun','postRun','onRuntimeInitialized','getPreloadedPackage','onAbort','wasmBinary']"
    "-sTEXTDECODER=2"
    # Only a page loads it: no code for Node, shells or workers.
    "-sENVIRONMENT=web"
    "-sALLOW_MEMORY_GROWTH=1"
    # Each function's name by its index, for the bench's size report (moved
    # out of the served folder by scripts/web-build).
    "--emit-symbol-map"
    "SHELL:--preload-file ${HWIRODAM_WEB_ASSETS}@/assets")

  # The host page and its files sit beside hwirodam.js; the test scaffolding
  # and the Node package files stay behind.
  file(GLOB _entries LIST_DIRECTORIES true CONFIGURE_DEPENDS "${HWIRODAM_WEB_PAGE_DIR}/*")
  set(_page_files "")
  foreach(entry ${_entries})
    get_filename_component(name "${entry}" NAME)
    if(name MATCHES "^\\." OR name MATCHES "^(node_modules|tests|package\\.json|package-lock\\.json)$")
      continue()
    endif()
    if(IS_DIRECTORY "${entry}")
      file(GLOB_RECURSE _nested CONFIGURE_DEPENDS "${entry}/*")
      list(APPEND _page_files ${_nested})
    else()
      list(APPEND _page_files "${entry}")
    endif()
  endforeach()
  # The page's scripts and styles are served minified, each file on its own
  # (esbuild, from web/package.json), so the page keeps its modules and
  # names; without esbuild they are copied as they are.
  set(_page_outputs "")
  foreach(source ${_page_files})
    file(RELATIVE_PATH rel "${HWIRODAM_WEB_PAGE_DIR}" "${source}")
    set(output "${HWIRODAM_BIN_DIR}/${rel}")
    if(HWIRODAM_ESBUILD AND rel MATCHES "\\.(js|css)$")
      add_custom_command(OUTPUT "${output}"
        COMMAND "${HWIRODAM_ESBUILD}" "${source}" --minify --charset=utf8 --log-level=warning
                "--outfile=${output}"
        DEPENDS "${source}"
        COMMENT "Minifying web/${rel}"
        VERBATIM)
    else()
      add_custom_command(OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${source}" "${output}"
        DEPENDS "${source}"
        COMMENT "Copying web/${rel}"
        VERBATIM)
    endif()
    list(APPEND _page_outputs "${output}")
  endforeach()
  # The research basis the guide links to, as a page every browser opens
  # (Debian's python3-markdown; the system Python has it).
  set(_research "${HWIRODAM_BIN_DIR}/research.html")
  set(_research_python python3)
  if(EXISTS /usr/bin/python3)
    set(_research_python /usr/bin/python3)
  endif()
  add_custom_command(OUTPUT "${_research}"
    COMMAND "${_research_python}" "${CMAKE_SOURCE_DIR}/packaging/research_page.py"
            "${CMAKE_SOURCE_DIR}/RESEARCH_BASIS.md" "${_research}"
    DEPENDS "${CMAKE_SOURCE_DIR}/RESEARCH_BASIS.md" "${CMAKE_SOURCE_DIR}/packaging/research_page.py"
    COMMENT "Making research.html from RESEARCH_BASIS.md"
    VERBATIM)
  list(APPEND _page_outputs "${_research}")
  # What the page needs of the game before the game's code has loaded, from
  # the game's own code: a small program of it, run under Node at build time.
  add_executable(hwirodam_game_facts "${CMAKE_SOURCE_DIR}/spaced_retrieval/browser/game_facts_module.cpp")
  target_link_libraries(hwirodam_game_facts PRIVATE hwirodam_web)
  set_target_properties(hwirodam_game_facts PROPERTIES
    SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools"
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;${_hwirodam_web_link_env}")
  target_link_options(hwirodam_game_facts PRIVATE "-sUSE_SDL=0" "-sENVIRONMENT=node" "-sNODERAWFS=1"
    # Node fetches no file paths: the wasm is read and compiled at once.
    "-sWASM_ASYNC_COMPILATION=0")
  find_program(HWIRODAM_NODE node nodejs REQUIRED)
  set(_game_facts "${HWIRODAM_BIN_DIR}/js/base/game-facts.js")
  file(MAKE_DIRECTORY "${HWIRODAM_BIN_DIR}/js/base")
  add_custom_command(OUTPUT "${_game_facts}"
    COMMAND "${HWIRODAM_NODE}" "$<TARGET_FILE:hwirodam_game_facts>" "${_game_facts}"
    DEPENDS hwirodam_game_facts
    COMMENT "Writing js/base/game-facts.js from the game's code"
    VERBATIM)
  list(APPEND _page_outputs "${_game_facts}")
  add_custom_target(hwirodam_web_page ALL DEPENDS ${_page_outputs})
  add_dependencies(hwirodam hwirodam_web_page)
endfunction()

# The game's target is made further down the tree; finish it at the end.
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _hwirodam_web_setup)
