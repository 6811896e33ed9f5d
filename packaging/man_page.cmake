# dravonis-cli(1), made at build time by help2man from the program's own
# --help and --version and the sections of dravonis-cli.h2m, so it cannot
# drift from the program. Without help2man the build goes on without it.
find_program(HELP2MAN help2man)
if(NOT HELP2MAN OR NOT GZIP)
  message(WARNING "help2man or gzip not found: no man page (tools/deps.sh native installs them)")
  return()
endif()

set(man ${CMAKE_CURRENT_BINARY_DIR}/dravonis-cli.1)
add_custom_command(
  OUTPUT ${man}.gz
  COMMAND ${HELP2MAN} --no-info --section=1 --name=${DRAVONIS_SUMMARY}
          --include=${CMAKE_CURRENT_SOURCE_DIR}/dravonis-cli.h2m --output=${man} $<TARGET_FILE:dravonis-cli>
  # -n: no name or time stamp in the gzip header, for reproducible packages.
  COMMAND ${GZIP} -9nf ${man}
  DEPENDS dravonis-cli ${CMAKE_CURRENT_SOURCE_DIR}/dravonis-cli.h2m
  COMMENT "Generating the man page dravonis-cli.1.gz"
  VERBATIM)
add_custom_target(man-page ALL DEPENDS ${man}.gz)
install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
