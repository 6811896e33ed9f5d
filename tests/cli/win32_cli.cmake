# cli(EXPECTED ARGS...): runs dravonis-cli.exe (CLI) under Wine (EMULATOR) in
# WORK with ARGS, fails unless its exit status is EXPECTED, and leaves its
# standard output and error in `out` and `err`. For the Wine scripts here.
function(cli expected)
  execute_process(COMMAND ${EMULATOR} "${CLI}" ${ARGN} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL expected)
    message(FATAL_ERROR "dravonis-cli ${ARGN}: status ${status}, expected ${expected}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
