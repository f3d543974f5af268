# Runs tavrick-sh on a script from standard input in a folder of its own and compares what it
# prints, the folder's path written "<work>", with the expected lines.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${TOOL} --settings ${WORK}/tavrick.QSX
                WORKING_DIRECTORY ${WORK}
                INPUT_FILE ${SCRIPT}
                RESULT_VARIABLE rc
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err
                TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tavrick-sh failed (${rc}): ${err}")
endif()
# The folder's own path (the data root, as a chooser names it) differs from one build to another.
string(REPLACE "${WORK}" "<work>" out "${out}")
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  file(WRITE ${WORK}/actual.txt "${out}")
  execute_process(COMMAND diff -u ${EXPECTED} ${WORK}/actual.txt OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "unexpected output of ${SCRIPT}:\n${difference}")
endif()
