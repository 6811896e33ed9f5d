# Fails when dravonis.dll exports a name that is not the C API's, or lacks
# one of them:
#   cmake -DOBJDUMP=objdump -DDLL=dravonis.dll -DEXPORTS=dravonis.exports -P check_dll_exports.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${EXPORTS} wanted)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
# The export name table: a heading, then "\t[   0] dravonis_disc_close" and
# the like up to a blank line.
string(REPLACE "\n" ";" lines "${dump}")
set(found)
set(in_table FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_table TRUE)
  elseif(in_table AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] ([^ ]+)$")
    list(APPEND found ${CMAKE_MATCH_1})
    if(NOT CMAKE_MATCH_1 IN_LIST wanted)
      message(SEND_ERROR "dravonis.dll exports a name that is not the API's: ${CMAKE_MATCH_1}")
    endif()
  elseif(in_table)
    break()
  endif()
endforeach()
foreach(name IN LISTS wanted)
  if(NOT name IN_LIST found)
    message(SEND_ERROR "dravonis.dll does not export ${name}")
  endif()
endforeach()
