cmake_minimum_required(VERSION 3.25)
# Fails when the shared library's symbols file and its export list
# disagree: a name exported but not listed (dpkg-shlibdeps would give
# programs that use it too weak a dependency) or listed but not exported;
# or when the file, or the version script, names another ABI than the one given.
#   cmake -DSYMBOLS=libdravonis2.symbols -DEXPORTS=dravonis.exports -DABI=2 -DMAP=dravonis.map
#         -P symbols_check.cmake
file(STRINGS ${EXPORTS} exported)
file(STRINGS ${SYMBOLS} lines)

list(POP_FRONT lines header)
if(NOT header MATCHES "^libdravonis\\.so\\.${ABI} libdravonis${ABI} #MINVER#$")
  message(SEND_ERROR "the symbols file does not begin with libdravonis.so.${ABI}'s line: ${header}")
endif()
file(READ ${MAP} map)
if(NOT map MATCHES "\nDRAVONIS_${ABI} {")
  message(SEND_ERROR "${MAP} does not name the version node DRAVONIS_${ABI}")
endif()
set(listed)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\* ")
    continue()  # a field, such as Build-Depends-Package
  elseif(line MATCHES "^ ([A-Za-z0-9_]+)@DRAVONIS_${ABI} [0-9][0-9A-Za-z.+~]*$")
    list(APPEND listed ${CMAKE_MATCH_1})
  else()
    message(SEND_ERROR "not a symbol of the DRAVONIS_${ABI} node with its version: '${line}'")
  endif()
endforeach()
# The version node itself is a symbol of the library too.
list(APPEND exported DRAVONIS_${ABI})
foreach(name IN LISTS exported)
  if(NOT name IN_LIST listed)
    message(SEND_ERROR "${name} is exported but not in the symbols file")
  endif()
endforeach()
foreach(name IN LISTS listed)
  if(NOT name IN_LIST exported)
    message(SEND_ERROR "${name} is in the symbols file but not exported")
  endif()
endforeach()
