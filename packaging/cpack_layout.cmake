# Runs inside CPack once per generator, after the install into the staging
# directory and before the package is made from it. The install rules give
# the relocatable layout the .tar.gz keeps; the .deb's becomes Debian's.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(doc "${CPACK_HWIRODAM_DOCDIR}")

function(copy_as source destination)
  get_filename_component(dir "${destination}" DIRECTORY)
  get_filename_component(name "${destination}" NAME)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${source}" "${dir}/${name}" ONLY_IF_DIFFERENT)
  file(CHMOD "${dir}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

function(move from to)
  if(NOT EXISTS "${from}")
    message(FATAL_ERROR "cpack_layout: ${from} is not in the staging tree")
  endif()
  get_filename_component(dir "${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(RENAME "${from}" "${to}")
endfunction()

if(CPACK_GENERATOR STREQUAL "DEB")
  set(usr "${root}${CPACK_PACKAGING_INSTALL_PREFIX}")

  # Debian keeps games in /usr/games; nothing of this package is in /usr/bin.
  move("${usr}/${CPACK_HWIRODAM_BINDIR}/hwirodam" "${usr}/games/hwirodam")
  # CPack strips symbols only; the compiler's notes go too, as Debian does.
  if(CPACK_HWIRODAM_STRIP)
    execute_process(COMMAND "${CPACK_HWIRODAM_STRIP}" --remove-section=.comment
                            --remove-section=.note "${usr}/games/hwirodam"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cpack_layout: strip failed on the program: ${rc}")
    endif()
  endif()
  file(GLOB left "${usr}/${CPACK_HWIRODAM_BINDIR}/*")
  if(NOT left)
    file(REMOVE_RECURSE "${usr}/${CPACK_HWIRODAM_BINDIR}")
  endif()

  # The copyright file carries every licence, LICENSE's text included.
  file(REMOVE "${usr}/${doc}/LICENSE" "${usr}/${doc}/builtin-font.copyright")
  copy_as("${CPACK_HWIRODAM_DEB_COPYRIGHT}" "${usr}/${doc}/copyright")
  copy_as("${CPACK_HWIRODAM_DEB_CHANGELOG}" "${usr}/${doc}/changelog.Debian.gz")
  copy_as("${CPACK_HWIRODAM_DEB_OVERRIDES}" "${usr}/share/lintian/overrides/hwirodam")

  # The game uses no pictures; an empty directory is only clutter.
  file(GLOB pictures "${usr}/${CPACK_HWIRODAM_DATADIR}/assets/icons/*")
  if(NOT pictures)
    file(REMOVE_RECURSE "${usr}/${CPACK_HWIRODAM_DATADIR}/assets/icons")
  endif()

  # The font package's own file instead of a copy, which Debian does not
  # want twice (and whose licence then stays with that package).
  if(CPACK_HWIRODAM_DEB_FONT_LINK)
    set(font "${usr}/${CPACK_HWIRODAM_DATADIR}/assets/fonts/malgun.ttf")
    if(NOT EXISTS "${font}")
      message(FATAL_ERROR "cpack_layout: no ${font} in the staging tree")
    endif()
    file(REMOVE "${font}" "${usr}/${doc}/korean-font.copyright")
    file(CREATE_LINK "${CPACK_HWIRODAM_DEB_FONT_LINK}" "${font}" SYMBOLIC)
  endif()
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  # What someone who unpacks the archive looks for sits at its top.
  copy_as("${CPACK_HWIRODAM_README}" "${root}/README.txt")
  move("${root}/${doc}/LICENSE" "${root}/LICENSE")
  if(EXISTS "${root}/${doc}/RESEARCH_BASIS.md")
    move("${root}/${doc}/RESEARCH_BASIS.md" "${root}/RESEARCH_BASIS.md")
  endif()
endif()
