# Run by CPack once the packages are made (CPACK_POST_BUILD_SCRIPTS): takes
# the postinst and postrm that CPack writes to call ldconfig out of the
# packages named in CPACK_DRAVONIS_WITHOUT_LDCONFIG_SCRIPTS (CPack hands a
# script only CPACK_ variables), which activate Debian's ldconfig trigger
# instead. Everything else in the package stays as CPack made it.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(file_name ${deb} NAME)
  string(REGEX REPLACE "_.*" "" package ${file_name})
  if(NOT deb MATCHES "\\.deb$" OR NOT package IN_LIST CPACK_DRAVONIS_WITHOUT_LDCONFIG_SCRIPTS)
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    file(STRINGS ${tree}/DEBIAN/${script} lines)
    list(FILTER lines EXCLUDE REGEX "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|[ \t]*ldconfig|fi|)$")
    if(lines)
      message(FATAL_ERROR "${file_name}: the ${script} does more than call ldconfig:\n${lines}")
    endif()
    file(REMOVE ${tree}/DEBIAN/${script})
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${tree} ${deb} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
