# CPack's DEB generator: dravonis (component cli) and libdravonis-dev
# (component dev), each with the copyright and changelog files Debian asks
# for in its doc folder. Dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${DRAVONIS_VERSION})
set(DRAVONIS_MAINTAINER "Dravonis developers <dravonis-devel@example.org>"
    CACHE STRING "Maintainer field of the Debian packages")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DRAVONIS_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME dravonis)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CLI_DESCRIPTION "${DRAVONIS_SUMMARY}
dravonis-cli scans raw CD images (files of 2352-byte raw sectors, the .bin
of game-console and PC discs, or a .cue sheet of their tracks and sessions)
for Mode 1 and Mode 2 Form 1 sectors whose sync, header, EDC or ECC are
damaged, names the file each lies in, and repairs them in place: codes
regenerated, or data corrected from the sector's own parity, keeping a
backup of the original bytes on request.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libdravonis-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "CD sector codec and channel coding libraries of Dravonis
Static libraries and headers for programs that read or write raw CD
sectors, such as emulators and dumping tools: the sector codec (headers,
EDC, Reed-Solomon P/Q parity for Mode 1 and Mode 2 Form 1/Form 2 sectors)
and the CD channel coding (scrambler, CIRC, R-W subcode packs). Comes with
a CMake package (find_package(Dravonis)) and a pkg-config file.")

# copyright: the licence in Debian's machine-readable format.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^.*Copyright \\(c\\) ([^\n]*)\n\n" "" terms "${licence}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
set(holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n+$" "" terms "${terms}")
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Dravonis

Files: *
Copyright: ${holder}
License: Expat
 ${terms}
")

# changelog.gz: one entry for this version (a native package's changelog).
string(TIMESTAMP release_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
"dravonis (${DRAVONIS_VERSION}) unstable; urgency=medium

  * Dravonis ${DRAVONIS_VERSION}.

 -- ${DRAVONIS_MAINTAINER}  ${release_date}
")
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${GZIP} -9nkf ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
  VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)

# Only in the packages (CPack installs each component by name): a plain
# `cmake --install` keeps README and LICENSE alone.
foreach(component cli dev)
  string(TOUPPER ${component} c)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${c}_PACKAGE_NAME}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
