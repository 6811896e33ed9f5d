# The Windows zip, dravonis-<version>-win32.zip: Dravonis.exe and
# dravonis-cli.exe, dravonis.dll (with libdravonis.dll.a, dravonis.def and
# dravonis.h), README.txt, LICENSE.txt and NOTICES.txt (the runtime
# libraries linked into the programs), the texts with Windows line ends.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME dravonis-${DRAVONIS_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

foreach(program Dravonis dravonis-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
  endif()
endforeach()
# The C API for other Windows programs: dravonis.dll beside the programs,
# its import library, its .def file and its header.
if(TARGET dravonis)
  install(TARGETS dravonis RUNTIME DESTINATION . ARCHIVE DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/api/dravonis.def ${PROJECT_SOURCE_DIR}/include/dravonis/dravonis.h DESTINATION .)
endif()

set(texts)
foreach(pair README.md:README.txt LICENSE:LICENSE.txt packaging/win32/NOTICES.txt:NOTICES.txt)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/win32/${to}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${from} -DOUT=${CMAKE_CURRENT_BINARY_DIR}/win32/${to}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/crlf.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${from} ${CMAKE_CURRENT_SOURCE_DIR}/crlf.cmake
    VERBATIM)
  list(APPEND texts ${CMAKE_CURRENT_BINARY_DIR}/win32/${to})
endforeach()
add_custom_target(win32-texts ALL DEPENDS ${texts})
install(FILES ${texts} DESTINATION .)
