# Fails when dravonis.dll exports a name that is not the C API's, or lacks
# one of them:
#   cmake -DOBJDUMP=objdump -DDLL=dravonis.dll -DEXPORTS=dravonis.exports -P check_dll_exports.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${EXPORTS} wanted)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
# The export name table: "\t[   0] +base[   1] 0000 dravonis_disc_close" and the like.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([^\n]*\\[ *[0-9]+\\][^\n]*\n)*)" table "${dump}")
string(REGEX MATCHALL "\\] [^ \n]+\n" entries "${CMAKE_MATCH_1}")
set(found)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^\\] |\n$" "" name "${entry}")
  list(APPEND found ${name})
  if(NOT name IN_LIST wanted)
    message(SEND_ERROR "dravonis.dll exports a name that is not the API's: ${name}")
  endif()
endforeach()
foreach(name IN LISTS wanted)
  if(NOT name IN_LIST found)
    message(SEND_ERROR "dravonis.dll does not export ${name}")
  endif()
endforeach()
