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
  set(HWIRODAM_SYSTEM_SOURCES fonts/system_font_windows.cpp system/platform_paths_windows.cpp
      system/platform_exit_windows.cpp system/platform_open_windows.cpp
      system/file_chooser_windows.cpp)
  target_link_libraries(hwirodam_media INTERFACE shell32 ole32 uuid advapi32 comdlg32)
elseif(EMSCRIPTEN)
  set(HWIRODAM_SYSTEM_SOURCES fonts/system_font_none.cpp system/platform_paths_posix.cpp system/platform_exit_web.cpp
      system/platform_open_web.cpp system/file_chooser_web.cpp)
else()
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(FONTCONFIG QUIET IMPORTED_TARGET fontconfig)
  endif()
  if(FONTCONFIG_FOUND)
    set(HWIRODAM_SYSTEM_SOURCES fonts/system_font_fontconfig.cpp system/platform_paths_posix.cpp
        system/platform_exit_posix.cpp system/platform_open_posix.cpp
        system/file_chooser_posix.cpp)
    target_link_libraries(hwirodam_media INTERFACE PkgConfig::FONTCONFIG)
  else()
    message(STATUS "fontconfig not found: system fonts are searched in the font folders")
    set(HWIRODAM_SYSTEM_SOURCES fonts/system_font_dirs.cpp system/platform_paths_posix.cpp
        system/platform_exit_posix.cpp system/platform_open_posix.cpp
        system/file_chooser_posix.cpp)
  endif()
endif()

# The desktop's file chooser on Linux through its portal, over the session
# bus: libdbus is opened at run time so the game starts without it (its
# header is needed to build); without the header zenity and kdialog alone.
if(NOT WIN32 AND NOT EMSCRIPTEN)
  if(PkgConfig_FOUND)
    pkg_check_modules(DBUS QUIET IMPORTED_TARGET dbus-1)
  endif()
  if(DBUS_FOUND)
    list(APPEND HWIRODAM_SYSTEM_SOURCES system/file_chooser_portal.cpp
         system/file_chooser_window.cpp)
    target_include_directories(hwirodam_media INTERFACE ${DBUS_INCLUDE_DIRS})
  else()
    message(STATUS "dbus/dbus.h not found (libdbus-1-dev): no desktop portal for choosing files")
    list(APPEND HWIRODAM_SYSTEM_SOURCES system/file_chooser_portal_none.cpp)
  endif()
endif()

# Reading aloud: SAPI on Windows; speech-dispatcher on Linux, its library
# opened at run time so the game starts without it (its header is needed to
# build); none in the browser, where the page speaks.
if(WIN32)
  list(APPEND HWIRODAM_SYSTEM_SOURCES speech/system_voice_sapi.cpp)
  target_link_libraries(hwirodam_media INTERFACE sapi)
elseif(EMSCRIPTEN)
  list(APPEND HWIRODAM_SYSTEM_SOURCES speech/system_voice_none.cpp)
else()
  find_path(HWIRODAM_SPEECHD_INCLUDE_DIR libspeechd.h PATH_SUFFIXES speech-dispatcher)
  if(HWIRODAM_SPEECHD_INCLUDE_DIR)
    list(APPEND HWIRODAM_SYSTEM_SOURCES speech/system_voice_speechd.cpp)
    target_include_directories(hwirodam_media INTERFACE "${HWIRODAM_SPEECHD_INCLUDE_DIR}")
  else()
    message(STATUS "libspeechd.h not found (libspeechd-dev): no reading aloud natively")
    list(APPEND HWIRODAM_SYSTEM_SOURCES speech/system_voice_none.cpp)
  endif()
endif()

# nlohmann/json (Debian's nlohmann-json3-dev), header-only. The cross builds
# (mingw-w64, Emscripten) use the same headers through a folder of their own
# in the build tree, so the host's other headers stay off their path.
find_path(HWIRODAM_JSON_INCLUDE_DIR nlohmann/json.hpp
  HINTS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT HWIRODAM_JSON_INCLUDE_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev")
endif()
add_library(hwirodam_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(_json_copy "${CMAKE_BINARY_DIR}/json-include")
  file(COPY "${HWIRODAM_JSON_INCLUDE_DIR}/nlohmann" DESTINATION "${_json_copy}")
  target_include_directories(hwirodam_json SYSTEM INTERFACE "${_json_copy}")
else()
  target_include_directories(hwirodam_json SYSTEM INTERFACE "${HWIRODAM_JSON_INCLUDE_DIR}")
endif()
