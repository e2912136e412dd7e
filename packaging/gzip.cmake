# Compresses INPUT into OUTPUT the way Debian wants documentation: best
# compression, no name and no time stamp, so rebuilds give the same bytes.
execute_process(COMMAND gzip -9 -n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip ${INPUT} failed: ${rc}")
endif()
