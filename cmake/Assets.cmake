# The Korean font is data, not source: the build copies it from the system
# into the game's assets for runs from the build tree.
set(HWIRODAM_ASSET_FONT "${CMAKE_SOURCE_DIR}/spaced_retrieval/assets/fonts/malgun.ttf")
if(EXISTS "${HWIRODAM_KOREAN_FONT}")
  configure_file("${HWIRODAM_KOREAN_FONT}" "${HWIRODAM_ASSET_FONT}" COPYONLY)
else()
  message(WARNING "Korean font not found at ${HWIRODAM_KOREAN_FONT}; "
                  "set HWIRODAM_KOREAN_FONT to a Korean TrueType file")
endif()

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
