# The installed layout beyond the program and its assets (the install rules
# of spaced_retrieval/ place those), and the packages CPack makes from it:
#   bin/hwirodam
#   share/hwirodam/assets/...                      resources, the font included
#   share/doc/hwirodam/*.copyright                 licences of the two fonts
#   share/applications/hwirodam.desktop
#   share/icons/hicolor/scalable/apps/hwirodam.svg
#   share/icons/hicolor/<n>x<n>/apps/hwirodam.png  drawn from the SVG at build time
if(EMSCRIPTEN)
  return()
endif()

set(HWIRODAM_KOREAN_FONT_LICENSE "/usr/share/doc/fonts-nanum/copyright"
    CACHE FILEPATH "Licence of the Korean font installed with the game")
set(HWIRODAM_BUILTIN_FONT_LICENSE "/usr/share/doc/fonts-dejavu-core/copyright"
    CACHE FILEPATH "Licence of the font compiled into the program")

foreach(pair "${HWIRODAM_KOREAN_FONT_LICENSE}|korean-font.copyright"
             "${HWIRODAM_BUILTIN_FONT_LICENSE}|builtin-font.copyright")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 licence)
  list(GET pair 1 name)
  if(EXISTS "${licence}")
    install(FILES "${licence}" DESTINATION "${CMAKE_INSTALL_DOCDIR}" RENAME "${name}")
  else()
    message(WARNING "Font licence ${licence} not found; the package would lack it")
  endif()
endforeach()

set(_packaging "${CMAKE_SOURCE_DIR}/packaging")
install(FILES "${_packaging}/hwirodam.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${_packaging}/hwirodam.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_icons)
foreach(size 48 128 256)
  set(_png "${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/hwirodam.png")
  add_custom_command(
    OUTPUT "${_png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}"
    COMMAND "${Python3_EXECUTABLE}" "${_packaging}/render_icon.py" "${_packaging}/hwirodam.svg"
            ${size} "${_png}"
    DEPENDS "${_packaging}/hwirodam.svg" "${_packaging}/render_icon.py"
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND _icons "${_png}")
  install(FILES "${_png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(hwirodam_icons ALL DEPENDS ${_icons})

# ---- Packages ----------------------------------------------------------------
set(CPACK_PACKAGE_NAME "hwirodam")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Hwirodam")
set(CPACK_PACKAGE_CONTACT "Hwirodam developers <hwirodam@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Memory training by spaced retrieval, in Korean, for older adults")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "휘로담 shows one everyday fact to memorise at the start of each level, then\n"
  "easy four-choice questions with recalls of the fact between them, at growing\n"
  "gaps. Large type, high contrast; mouse, touch or keyboard. It neither\n"
  "diagnoses nor treats anything.")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "hwirodam-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The Debian runtime packages of the libraries the program links. Where
# dpkg-shlibdeps is present it finds them (with versions, and the C and C++
# runtimes besides) from the program itself.
find_program(HWIRODAM_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HWIRODAM_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libsdl2-2.0-0, libsdl2-ttf-2.0-0, libsdl2-image-2.0-0, libfontconfig1")
endif()

include(CPack)
