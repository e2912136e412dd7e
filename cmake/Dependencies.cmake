# SDL2, SDL2_ttf, SDL2_image and (natively) fontconfig, as one interface target.
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)

add_library(hwirodam_media INTERFACE)
if(TARGET SDL2::SDL2-static AND EMSCRIPTEN)
  set(_sdl SDL2::SDL2-static)
else()
  set(_sdl SDL2::SDL2)
endif()
if(TARGET SDL2_ttf::SDL2_ttf)
  set(_ttf SDL2_ttf::SDL2_ttf)
else()
  set(_ttf SDL2_ttf::SDL2_ttf-static)
endif()
if(TARGET SDL2_image::SDL2_image)
  set(_img SDL2_image::SDL2_image)
else()
  set(_img SDL2_image::SDL2_image-static)
endif()
target_link_libraries(hwirodam_media INTERFACE ${_sdl} ${_ttf} ${_img})

# What differs by system in the presentation layer: the system-font lookup
# (fontconfig where it is found; Windows asks the system; the browser has
# none; elsewhere the usual font folders are searched), where a packaged
# copy keeps its data, and how the game is ended from outside.
if(WIN32)
  set(HWIRODAM_SYSTEM_SOURCES system_font_windows.cpp platform_paths_windows.cpp
      platform_exit_windows.cpp)
  target_link_libraries(hwirodam_media INTERFACE shell32 ole32 uuid advapi32)
elseif(EMSCRIPTEN)
  set(HWIRODAM_SYSTEM_SOURCES system_font_none.cpp platform_paths_posix.cpp platform_exit_web.cpp)
else()
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(FONTCONFIG QUIET IMPORTED_TARGET fontconfig)
  endif()
  if(FONTCONFIG_FOUND)
    set(HWIRODAM_SYSTEM_SOURCES system_font_fontconfig.cpp platform_paths_posix.cpp
        platform_exit_posix.cpp)
    target_link_libraries(hwirodam_media INTERFACE PkgConfig::FONTCONFIG)
  else()
    message(STATUS "fontconfig not found: system fonts are searched in the font folders")
    set(HWIRODAM_SYSTEM_SOURCES system_font_dirs.cpp platform_paths_posix.cpp
        platform_exit_posix.cpp)
  endif()
endif()

# nlohmann/json (Debian's nlohmann-json3-dev), header-only. The cross builds
# search only their own roots, so the header is looked up outside them and
# reached through a folder that holds it alone: the host's other headers
# never come onto a cross build's include path.
find_path(HWIRODAM_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT HWIRODAM_NLOHMANN_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev")
endif()
set(_nlohmann_only "${CMAKE_BINARY_DIR}/nlohmann-include")
file(MAKE_DIRECTORY "${_nlohmann_only}")
if(NOT EXISTS "${_nlohmann_only}/nlohmann")
  file(CREATE_LINK "${HWIRODAM_NLOHMANN_INCLUDE}/nlohmann" "${_nlohmann_only}/nlohmann" SYMBOLIC)
endif()
add_library(hwirodam_json INTERFACE)
target_include_directories(hwirodam_json SYSTEM INTERFACE "${_nlohmann_only}")
