# The Windows zip unpacked as a user would: the files it promises, its texts
# with Windows line ends, dravonis-cli.exe --version, and Dravonis.exe shown
# and closed with status 0 (run_and_close, the dialog suites' checker).
#   cmake -DZIP=... -DVERSION=... -DEMULATOR=... -DRUN_AND_CLOSE=... -DWORK=... -P win32_zip_check.cmake
if(NOT EXISTS "${ZIP}")
  message("SKIPPED: no ${ZIP} (tools/package.sh builds it)")
  return()
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ZIP}" WORKING_DIRECTORY "${WORK}" COMMAND_ERROR_IS_FATAL ANY)

set(dir "${WORK}/dravonis-${VERSION}-win32")
foreach(file Dravonis.exe dravonis-cli.exe dravonis.dll libdravonis.dll.a dravonis.def dravonis.h README.txt LICENSE.txt
             NOTICES.txt)
  if(NOT EXISTS "${dir}/${file}")
    message(FATAL_ERROR "the zip has no dravonis-${VERSION}-win32/${file}")
  endif()
endforeach()
# Bytes as hex pairs ("0d 0a "): file(READ) as text would drop the CRs.
foreach(text README.txt LICENSE.txt NOTICES.txt)
  file(READ "${dir}/${text}" hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
  string(REPLACE "0d 0a " "" without_crlf "${bytes}")
  if(without_crlf MATCHES "0a ")
    message(FATAL_ERROR "${text} has lines without Windows line ends")
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} "${dir}/dravonis-cli.exe" --version
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_QUIET)
string(REPLACE "\r" "" out "${out}")
if(NOT status EQUAL 0 OR NOT out STREQUAL "dravonis-cli ${VERSION}\n")
  message(FATAL_ERROR "dravonis-cli.exe --version: status ${status}, said '${out}'")
endif()

execute_process(COMMAND ${EMULATOR} "${RUN_AND_CLOSE}" "${dir}/Dravonis.exe" RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Dravonis.exe from the zip: ${out}")
endif()
file(REMOVE_RECURSE "${WORK}")
