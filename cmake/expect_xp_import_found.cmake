# cmake -DCHECK=... -DMISSING=... -DBINARY=... -DEXPECTED=DLL!Function -P <this>
# Passes only when the import check fails on BINARY and names EXPECTED.
execute_process(COMMAND ${CHECK} ${MISSING} ${BINARY} RESULT_VARIABLE result OUTPUT_VARIABLE output)
string(FIND "${output}" "${EXPECTED}" at)
if(NOT result EQUAL 1 OR at EQUAL -1)
  message(FATAL_ERROR "the check should fail (exit 1) naming ${EXPECTED}; it exited ${result}:\n${output}")
endif()
message(STATUS "caught: ${output}")
