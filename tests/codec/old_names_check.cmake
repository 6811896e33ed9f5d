cmake_minimum_required(VERSION 3.25)
# Fails when the codec and channel headers, included as an installed user
# includes them, define a name without the prefix: every name of their
# DRAVONIS_SPEC_NAMES lists must be unknown to a C program without the
# define (and known with it), and every macro they add must begin with
# DRAVONIS_.
#   cmake -DCC=cc -DINCLUDE=include -DWORK=folder -P old_names_check.cmake
set(headers codec channel)
set(includes "")
foreach(header IN LISTS headers)
  string(APPEND includes "#include <dravonis/${header}.h>\n")
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(compiles out source)
  file(WRITE ${WORK}/probe.c "${includes}${source}")
  execute_process(COMMAND ${CC} -std=c99 -pedantic-errors -fsyntax-only -I${INCLUDE} ${ARGN} ${WORK}/probe.c
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(status EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

# Each old name as a C expression: a tag by its size, any other by its value.
set(uses)
foreach(header IN LISTS headers)
  file(READ ${INCLUDE}/dravonis/${header}.h text)
  string(REGEX MATCH "#ifdef DRAVONIS_SPEC_NAMES\n(.*)\n#endif" block "${text}")
  string(REGEX MATCHALL "#define [A-Za-z0-9_]+ +[A-Za-z0-9_]+" aliases "${CMAKE_MATCH_1}")
  if(NOT aliases)
    message(FATAL_ERROR "${header}.h lists no names behind DRAVONIS_SPEC_NAMES")
  endif()
  foreach(alias IN LISTS aliases)
    string(REGEX REPLACE "#define ([A-Za-z0-9_]+) +([A-Za-z0-9_]+)" "\\1;\\2" pair "${alias}")
    list(GET pair 0 old)
    list(GET pair 1 new)
    if(text MATCHES "enum ${new} {")
      list(APPEND uses "(void)sizeof(enum ${old})")
    else()
      list(APPEND uses "(void)${old}")
    endif()
  endforeach()
endforeach()

list(JOIN uses ";\n    " body)
compiles(known "int main(void)\n{\n    ${body};\n    return 0;\n}\n" -DDRAVONIS_SPEC_NAMES)
if(NOT known)
  message(SEND_ERROR "the old names do not compile with DRAVONIS_SPEC_NAMES:\n${errors}")
endif()
foreach(use IN LISTS uses)
  compiles(known "int main(void)\n{\n    ${use};\n    return 0;\n}\n")
  if(known)
    message(SEND_ERROR "without DRAVONIS_SPEC_NAMES the headers still define: ${use}")
  endif()
endforeach()

# The macros the headers add to what <stdint.h> defines.
function(macros out source)
  file(WRITE ${WORK}/macros.c "${source}")
  execute_process(COMMAND ${CC} -std=c99 -E -dM -I${INCLUDE} ${WORK}/macros.c OUTPUT_VARIABLE listing
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "#define [A-Za-z0-9_]+" names "${listing}")
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
macros(before "#include <stdint.h>\n")
macros(after "#include <stdint.h>\n${includes}")
foreach(name IN LISTS after)
  if(NOT name IN_LIST before AND NOT name MATCHES "^#define DRAVONIS_")
    message(SEND_ERROR "the headers define a macro without the prefix: ${name}")
  endif()
endforeach()
