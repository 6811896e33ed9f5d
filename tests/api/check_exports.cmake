cmake_minimum_required(VERSION 3.25)
# Fails when libdravonis.so or libdravonis.a defines a global name that is
# not the C API's, or lacks one of the API's names:
#   cmake -DNM=nm -DREADELF=readelf -DSHARED=libdravonis.so.2 -DSTATIC=libdravonis.a
#         -DEXPORTS=dravonis.exports -DABI=2 -P check_exports.cmake
# The one other name allowed is the shared library's version node
# (DRAVONIS_2, an absolute symbol the version script makes for the ABI).
file(STRINGS ${EXPORTS} wanted)

function(defined_names out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "${ARGN}: ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(names)
  foreach(line IN LISTS lines)
    # "address type name[@@node]"; archive member headers and blank lines aside.
    if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ @]+)")
      list(APPEND names "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(check what)
  set(found)
  foreach(entry IN LISTS ARGN)
    string(REGEX REPLACE "^. " "" name "${entry}")
    if(name MATCHES "^dravonis_")
      list(APPEND found ${name})
    elseif(NOT (what STREQUAL "shared" AND entry STREQUAL "A DRAVONIS_${ABI}"))
      message(SEND_ERROR "${what}: a global name that is not the API's: ${entry}")
    endif()
  endforeach()
  foreach(name IN LISTS wanted)
    if(NOT name IN_LIST found)
      message(SEND_ERROR "${what}: ${name} is not defined")
    endif()
  endforeach()
  foreach(name IN LISTS found)
    if(NOT name IN_LIST wanted)
      message(SEND_ERROR "${what}: ${name} is defined but not in ${EXPORTS}")
    endif()
  endforeach()
endfunction()

defined_names(shared_names ${NM} -D --defined-only ${SHARED})
check(shared ${shared_names})
defined_names(static_names ${NM} --defined-only -g ${STATIC})
check(static ${static_names})

# The soname carries the ABI's number, and the C++ runtime is the system's
# shared one, as Debian expects.
execute_process(COMMAND ${READELF} -d ${SHARED} OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "SONAME\\)[^\n]*\\[libdravonis\\.so\\.${ABI}\\]")
  message(SEND_ERROR "the soname is not libdravonis.so.${ABI}:\n${dynamic}")
endif()
if(NOT dynamic MATCHES "NEEDED\\)[^\n]*\\[libstdc\\+\\+\\.so")
  message(SEND_ERROR "libdravonis.so.${ABI} does not link the shared libstdc++:\n${dynamic}")
endif()
