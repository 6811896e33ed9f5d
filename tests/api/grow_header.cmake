cmake_minimum_required(VERSION 3.25)
# Writes OUT: the C API's header as a later version might have it, every
# struct that begins with its size given one more field at its end:
#   cmake -DIN=include/dravonis/dravonis.h -DOUT=grown/dravonis/dravonis.h -P grow_header.cmake
# A library built with it is a newer library to a program built with IN.
file(READ ${IN} header)
string(REGEX MATCHALL "typedef struct dravonis_[a-z_]+ {\n    size_t size;" sized "${header}")
if(NOT sized)
  message(FATAL_ERROR "${IN}: no struct begins with its size")
endif()
foreach(opening IN LISTS sized)
  string(REGEX REPLACE "typedef struct (dravonis_[a-z_]+) .*" "\\1" name "${opening}")
  string(REPLACE "} ${name};" "    uint64_t added_later;\n} ${name};" header "${header}")
endforeach()
file(WRITE ${OUT}.tmp "${header}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
