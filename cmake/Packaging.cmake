# The installed layout beyond the program and its assets (the install rules
# of spaced_retrieval/ place those), and the packages CPack makes from it.
# The install rules give the relocatable layout, which the .tar.gz keeps:
#   bin/hwirodam
#   share/hwirodam/assets/...                      resources, the font included
#   share/doc/hwirodam/LICENSE, RESEARCH_BASIS.md  (moved to the top of the .tar.gz)
#   share/doc/hwirodam/*.copyright                 licences of the two fonts
#   share/man/man6/hwirodam.6.gz, share/man/ko/man6/hwirodam.6.gz
#   share/applications/hwirodam.desktop
#   share/icons/hicolor/scalable/apps/hwirodam.svg
#   share/icons/hicolor/<n>x<n>/apps/hwirodam.png  drawn from the SVG at build time
# packaging/cpack_layout.cmake turns it into Debian's for the .deb: the program
# in /usr/games, the font a link into fonts-nanum, copyright and changelog.
if(EMSCRIPTEN)
  return()
endif()

set(_packaging "${CMAKE_SOURCE_DIR}/packaging")
set(_generated "${CMAKE_BINARY_DIR}/packaging")

# ---- No build-machine paths in an installed program -------------------------
# Runs from the build tree find their resources and logs by the source tree's
# directories, compiled in. A package must not carry them: there every such
# definition names the installed data directory instead (the program finds
# that beside itself anyway; this is only its fallback).
option(HWIRODAM_SOURCE_TREE_PATHS
       "Compile the source tree's directories in, for runs from the build tree" ON)
# The .deb installs below /usr, CPack's default for it.
set(HWIRODAM_DEB_PREFIX "/usr")
set(_installed_data "${HWIRODAM_DEB_PREFIX}/${CMAKE_INSTALL_DATADIR}/hwirodam")

function(_hwirodam_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _hwirodam_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

if(NOT HWIRODAM_SOURCE_TREE_PATHS)
  _hwirodam_targets_below("${CMAKE_SOURCE_DIR}" _targets)
  foreach(target IN LISTS _targets)
    foreach(property COMPILE_DEFINITIONS INTERFACE_COMPILE_DEFINITIONS)
      get_target_property(defs ${target} ${property})
      if(NOT defs)
        continue()
      endif()
      set(rewritten "")
      foreach(def IN LISTS defs)
        string(FIND "${def}" "${CMAKE_SOURCE_DIR}" in_source)
        string(FIND "${def}" "${CMAKE_BINARY_DIR}" in_build)
        if((in_source GREATER -1 OR in_build GREATER -1) AND def MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=")
          set(def "${CMAKE_MATCH_1}=\"${_installed_data}\"")
        endif()
        list(APPEND rewritten "${def}")
      endforeach()
      set_target_properties(${target} PROPERTIES ${property} "${rewritten}")
    endforeach()
  endforeach()
endif()

# ---- Licences and documents --------------------------------------------------
set(HWIRODAM_KOREAN_FONT_LICENSE "/usr/share/doc/fonts-nanum/copyright"
    CACHE FILEPATH "Licence of the Korean font installed with the game")
set(HWIRODAM_BUILTIN_FONT_LICENSE "/usr/share/doc/fonts-dejavu-core/copyright"
    CACHE FILEPATH "Licence of the font compiled into the program")

set(_licences "${HWIRODAM_KOREAN_FONT_LICENSE}|korean-font.copyright"
               "${HWIRODAM_BUILTIN_FONT_LICENSE}|builtin-font.copyright")
# libopus and libogg are linked into the program from their static archives
# (the caregiver's recordings): their licences ship beside it.
if(HWIRODAM_OPUS_LIBRARY AND HWIRODAM_OGG_LIBRARY AND NOT WIN32)
  list(APPEND _licences "/usr/share/doc/libopus-dev/copyright|opus.copyright"
       "/usr/share/doc/libogg-dev/copyright|ogg.copyright")
endif()
foreach(pair IN LISTS _licences)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 licence)
  list(GET pair 1 name)
  if(EXISTS "${licence}")
    install(FILES "${licence}" DESTINATION "${CMAKE_INSTALL_DOCDIR}" RENAME "${name}")
  else()
    message(WARNING "Licence ${licence} not found; the package would lack it")
  endif()
endforeach()

install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# The guide names this document as coming with the game.
if(EXISTS "${CMAKE_SOURCE_DIR}/RESEARCH_BASIS.md")
  install(FILES "${CMAKE_SOURCE_DIR}/RESEARCH_BASIS.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
else()
  message(WARNING "RESEARCH_BASIS.md not found; the packages would lack the document the guide names")
endif()

set(_docs)
function(_hwirodam_gzip input output)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -P "${_packaging}/gzip.cmake"
    DEPENDS "${input}" "${_packaging}/gzip.cmake"
    COMMENT "Compressing ${output}"
    VERBATIM)
endfunction()

# The manual page, in English and in Korean.
foreach(pair "hwirodam.6.in|man6" "hwirodam.ko.6.in|ko/man6")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 section_dir)
  set(page "${_generated}/man/${section_dir}/hwirodam.6")
  configure_file("${_packaging}/${source}" "${page}" @ONLY)
  _hwirodam_gzip("${page}" "${page}.gz")
  list(APPEND _docs "${page}.gz")
  install(FILES "${page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/${section_dir}")
endforeach()

install(FILES "${_packaging}/hwirodam.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${_packaging}/hwirodam.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_icons)
foreach(size 48 128 256)
  set(_png "${_generated}/icons/${size}x${size}/hwirodam.png")
  add_custom_command(
    OUTPUT "${_png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_generated}/icons/${size}x${size}"
    COMMAND "${Python3_EXECUTABLE}" "${_packaging}/render_icon.py" "${_packaging}/hwirodam.svg"
            ${size} "${_png}"
    DEPENDS "${_packaging}/hwirodam.svg" "${_packaging}/render_icon.py"
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND _icons "${_png}")
  install(FILES "${_png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(hwirodam_icons ALL DEPENDS ${_icons})

# ---- Debian's files ------------------------------------------------------------
set(HWIRODAM_DEB_RELEASE 1)
# No mail host of the project exists; lintian refuses "localhost" as a host,
# and the reserved top-level domain .invalid says at a glance that no one
# answers there.
set(HWIRODAM_DEB_MAINTAINER "휘로담 developers <hwirodam@hwirodam.invalid>"
    CACHE STRING "Maintainer field of the .deb")

# The changelog's newest entry must be the package's version.
set(_changelog "${_packaging}/debian/changelog")
file(STRINGS "${_changelog}" _changelog_top LIMIT_COUNT 1)
set(_deb_version "${PROJECT_VERSION}-${HWIRODAM_DEB_RELEASE}")
if(NOT _changelog_top MATCHES "^hwirodam \\(${_deb_version}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog starts with \"${_changelog_top}\"; "
                      "its newest entry must be version ${_deb_version}")
endif()
_hwirodam_gzip("${_changelog}" "${_generated}/debian/changelog.Debian.gz")
list(APPEND _docs "${_generated}/debian/changelog.Debian.gz")
add_custom_target(hwirodam_docs ALL DEPENDS ${_docs})

# The Korean font's own package, when one installed it: the .deb depends on it
# and links to its file.
set(HWIRODAM_DEB_FONT_PACKAGE "")
set(HWIRODAM_DEB_FONT_LINK "")
find_program(HWIRODAM_DPKG_QUERY dpkg-query)
if(HWIRODAM_DPKG_QUERY AND IS_ABSOLUTE "${HWIRODAM_KOREAN_FONT}" AND EXISTS "${HWIRODAM_KOREAN_FONT}")
  execute_process(COMMAND "${HWIRODAM_DPKG_QUERY}" -S "${HWIRODAM_KOREAN_FONT}"
                  OUTPUT_VARIABLE _owner RESULT_VARIABLE _rc ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_rc EQUAL 0 AND _owner MATCHES "^([a-z0-9][a-z0-9+.-]+)(:[a-z0-9-]+)?: ")
    set(HWIRODAM_DEB_FONT_PACKAGE "${CMAKE_MATCH_1}")
    file(RELATIVE_PATH HWIRODAM_DEB_FONT_LINK "${_installed_data}/assets/fonts"
         "${HWIRODAM_KOREAN_FONT}")
  endif()
endif()
if(HWIRODAM_DEB_FONT_PACKAGE)
  set(HWIRODAM_DEB_FONT_COMMENT
      " Its Korean font is not part of this package: the program opens\n"
      " ${HWIRODAM_KOREAN_FONT} of the ${HWIRODAM_DEB_FONT_PACKAGE} package through a link.")
else()
  message(WARNING "No Debian package owns ${HWIRODAM_KOREAN_FONT}: the .deb carries a copy, "
                  "and lintian objects to a font in a program's package")
  set(HWIRODAM_DEB_FONT_COMMENT
      " It carries a copy of its Korean font; the font's licence is in\n"
      " /usr/share/doc/hwirodam/korean-font.copyright.")
endif()
string(JOIN "" HWIRODAM_DEB_FONT_COMMENT ${HWIRODAM_DEB_FONT_COMMENT})

# The copyright file in Debian's machine-readable form, LICENSE's text in it.
file(READ "${CMAKE_SOURCE_DIR}/LICENSE" _licence)
string(FIND "${_licence}" "Permission is hereby granted" _start)
string(SUBSTRING "${_licence}" ${_start} -1 _licence)
string(STRIP "${_licence}" _licence)
string(REPLACE "\n\n" "\n.\n" _licence "${_licence}")
string(REPLACE "\n" "\n " HWIRODAM_EXPAT_TEXT " ${_licence}")
get_filename_component(HWIRODAM_BUILTIN_FONT_NAME "${HWIRODAM_BUILTIN_FONT}" NAME)
if(NOT HWIRODAM_BUILTIN_FONT_NAME MATCHES "^DejaVu")
  message(WARNING "The .deb's copyright file describes DejaVu Sans Bold, "
                  "not the built-in font ${HWIRODAM_BUILTIN_FONT}")
endif()
configure_file("${_packaging}/debian/copyright.in" "${_generated}/debian/copyright" @ONLY)

# ---- Packages ----------------------------------------------------------------
set(CPACK_PACKAGE_NAME "hwirodam")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Hwirodam")
set(CPACK_PACKAGE_CONTACT "${HWIRODAM_DEB_MAINTAINER}")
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
set(CPACK_PRE_BUILD_SCRIPTS "${_packaging}/cpack_layout.cmake")
# For cpack_layout.cmake.
set(CPACK_HWIRODAM_BINDIR "${CMAKE_INSTALL_BINDIR}")
set(CPACK_HWIRODAM_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_HWIRODAM_DATADIR "${CMAKE_INSTALL_DATADIR}/hwirodam")
set(CPACK_HWIRODAM_STRIP "${CMAKE_STRIP}")
set(CPACK_HWIRODAM_DEB_FONT_LINK "${HWIRODAM_DEB_FONT_LINK}")
set(CPACK_HWIRODAM_DEB_COPYRIGHT "${_generated}/debian/copyright")
set(CPACK_HWIRODAM_DEB_CHANGELOG "${_generated}/debian/changelog.Debian.gz")
set(CPACK_HWIRODAM_DEB_OVERRIDES "${_packaging}/debian/lintian-overrides")
configure_file("${_packaging}/README.txt" "${_generated}/README.txt" @ONLY)
set(CPACK_HWIRODAM_README "${_generated}/README.txt")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${HWIRODAM_DEB_RELEASE}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HWIRODAM_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The Debian runtime packages of the libraries the program links. Where
# dpkg-shlibdeps is present it finds them (with versions, and the C and C++
# runtimes besides) from the program itself and adds them to these.
# SDL_image and fontconfig are opened when first needed, not linked, so the
# program itself does not name them: they are named here in every case.
find_program(HWIRODAM_DPKG_SHLIBDEPS dpkg-shlibdeps)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${HWIRODAM_DEB_FONT_PACKAGE}" libsdl2-image-2.0-0 libfontconfig1)
if(HWIRODAM_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  list(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS libsdl2-2.0-0 libsdl2-ttf-2.0-0)
endif()
list(JOIN CPACK_DEBIAN_PACKAGE_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
