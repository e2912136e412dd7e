# The Windows program and its folder, cross-built with mingw-w64 (the
# `windows` preset; `make windows`). The folder holds
#   hwirodam.exe                      the game, with its icon
#   SDL2.dll SDL2_ttf.dll SDL2_image.dll
#   assets/fonts/malgun.ttf           the Korean font
#   RESEARCH_BASIS.md                 when the source tree has it
#   licenses/                         of the fonts, the libraries and the runtime
# and is packed into a portable .zip and an NSIS installer by `windows_dist`.
# Everything here is the install component "windows", so the Linux package
# rules of the same tree stay out of it.

if(NOT HWIRODAM_WINDOWS_DEPS OR NOT EXISTS "${HWIRODAM_WINDOWS_DEPS}/bin/SDL2.dll")
  message(FATAL_ERROR "HWIRODAM_WINDOWS_DEPS must name the prefix made by scripts/build-windows-deps")
endif()

set(HWIRODAM_WINDOWS_DIR "${CMAKE_SOURCE_DIR}/build/windows" CACHE PATH
    "Where windows_dist lays out the program folder")
set(HWIRODAM_WINDOWS_DIST_DIR "${CMAKE_SOURCE_DIR}/build/windows-dist" CACHE PATH
    "Where windows_dist puts the .zip and the installer")

# A window program, not a console one: SDL2main gives it its WinMain.
set_target_properties(hwirodam PROPERTIES WIN32_EXECUTABLE ON)
target_link_libraries(hwirodam PRIVATE SDL2::SDL2main)

# The icon, drawn from the same SVG as the Linux one.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_win_packaging "${CMAKE_SOURCE_DIR}/packaging/windows")
set(_ico_dir "${CMAKE_BINARY_DIR}/packaging/windows")
set(_ico_pngs)
foreach(size 16 32 48 256)
  set(_png "${_ico_dir}/icon-${size}.png")
  add_custom_command(
    OUTPUT "${_png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_ico_dir}"
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/packaging/render_icon.py"
            "${CMAKE_SOURCE_DIR}/packaging/hwirodam.svg" ${size} "${_png}"
    DEPENDS "${CMAKE_SOURCE_DIR}/packaging/hwirodam.svg" "${CMAKE_SOURCE_DIR}/packaging/render_icon.py"
    VERBATIM)
  list(APPEND _ico_pngs "${_png}")
endforeach()
set(HWIRODAM_ICO "${_ico_dir}/hwirodam.ico")
add_custom_command(
  OUTPUT "${HWIRODAM_ICO}"
  COMMAND "${Python3_EXECUTABLE}" "${_win_packaging}/make_ico.py" "${HWIRODAM_ICO}" ${_ico_pngs}
  DEPENDS ${_ico_pngs} "${_win_packaging}/make_ico.py"
  COMMENT "Packing the Windows icon"
  VERBATIM)
configure_file("${_win_packaging}/hwirodam.rc.in" "${_ico_dir}/hwirodam.rc" @ONLY)
add_custom_target(hwirodam_windows_icon DEPENDS "${HWIRODAM_ICO}")
add_dependencies(hwirodam hwirodam_windows_icon)
set_source_files_properties("${_ico_dir}/hwirodam.rc" DIRECTORY "${CMAKE_SOURCE_DIR}/spaced_retrieval"
                            PROPERTIES OBJECT_DEPENDS "${HWIRODAM_ICO}")
target_sources(hwirodam PRIVATE "${_ico_dir}/hwirodam.rc")

# ---- The program folder --------------------------------------------------------
set(_dlls SDL2.dll SDL2_ttf.dll SDL2_image.dll)
list(TRANSFORM _dlls PREPEND "${HWIRODAM_WINDOWS_DEPS}/bin/")
install(TARGETS hwirodam RUNTIME DESTINATION . COMPONENT windows)
install(FILES ${_dlls} DESTINATION . COMPONENT windows)
install(FILES "${HWIRODAM_KOREAN_FONT}" DESTINATION assets/fonts RENAME malgun.ttf
        COMPONENT windows)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/spaced_retrieval/assets/" DESTINATION assets
        COMPONENT windows PATTERN ".gitkeep" EXCLUDE PATTERN "malgun.ttf" EXCLUDE)
install(FILES "${CMAKE_SOURCE_DIR}/RESEARCH_BASIS.md" DESTINATION . COMPONENT windows OPTIONAL)
install(DIRECTORY "${HWIRODAM_WINDOWS_DEPS}/licenses/" DESTINATION licenses COMPONENT windows)
foreach(pair "/usr/share/doc/fonts-nanum/copyright|korean-font.copyright"
             "/usr/share/doc/fonts-dejavu-core/copyright|builtin-font.copyright")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 licence)
  list(GET pair 1 name)
  install(FILES "${licence}" DESTINATION licenses RENAME "${name}" COMPONENT windows)
endforeach()

# ---- The .zip and the installer ----------------------------------------------
find_program(HWIRODAM_MAKENSIS makensis)
find_program(HWIRODAM_ZIP zip)
set(_zip "${HWIRODAM_WINDOWS_DIST_DIR}/hwirodam-${PROJECT_VERSION}-windows-portable.zip")
set(_setup "${HWIRODAM_WINDOWS_DIST_DIR}/hwirodam-${PROJECT_VERSION}-windows-setup.exe")
set(_zip_stage "${CMAKE_BINARY_DIR}/zip-stage")
add_custom_target(windows_dist
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${HWIRODAM_WINDOWS_DIR}" "${_zip_stage}"
  COMMAND ${CMAKE_COMMAND} --install "${CMAKE_BINARY_DIR}" --component windows
          --prefix "${HWIRODAM_WINDOWS_DIR}" --strip
  COMMAND ${CMAKE_COMMAND} -E chdir "${HWIRODAM_WINDOWS_DIR}" "${CMAKE_STRIP}" --strip-unneeded
          SDL2.dll SDL2_ttf.dll SDL2_image.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory "${HWIRODAM_WINDOWS_DIST_DIR}" "${_zip_stage}"
  COMMAND ${CMAKE_COMMAND} -E rm -f "${_zip}" "${_setup}"
  # One folder inside the zip, so unpacking never scatters files.
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${HWIRODAM_WINDOWS_DIR}" "${_zip_stage}/hwirodam"
  COMMAND ${CMAKE_COMMAND} -E chdir "${_zip_stage}" "${HWIRODAM_ZIP}" -q -r -X -9 "${_zip}" hwirodam
  COMMAND "${HWIRODAM_MAKENSIS}" -V2 -INPUTCHARSET UTF8 "-DSOURCE_DIR=${HWIRODAM_WINDOWS_DIR}"
          "-DOUT_FILE=${_setup}" "-DVERSION=${PROJECT_VERSION}" "-DICON=${HWIRODAM_ICO}"
          "${_win_packaging}/hwirodam.nsi"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${_zip_stage}"
  DEPENDS hwirodam "${_win_packaging}/hwirodam.nsi"
  COMMENT "Packing ${_zip} and ${_setup}"
  VERBATIM)

if(HWIRODAM_WINDOWS_TESTS)
  add_subdirectory("${CMAKE_SOURCE_DIR}/tests/windows" "${CMAKE_BINARY_DIR}/tests-windows")
endif()
