# CPack's DEB generator: dravonis (component cli), libdravonis2 (component
# lib) and libdravonis-dev (component dev), each with the copyright and
# changelog files Debian asks for in its doc folder. Dependencies come from
# dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli lib dev)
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

# The shared library alone, named for its soname. Its symbols file lists
# every exported name with the version that brought it (dpkg-shlibdeps
# takes the dependencies of programs from it); the shlibs file is for the
# tools that read only that; the trigger lets ldconfig update its cache.
set(CPACK_DEBIAN_LIB_PACKAGE_NAME libdravonis${DRAVONIS_ABI})
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_DESCRIPTION "C API library of Dravonis for CD image tools
Shared library for programs such as patchers, emulator front ends and
dumping tools that work on raw CD images (files of 2352-byte raw sectors,
the .bin of game-console and PC discs, or a .cue sheet of their tracks):
build, check and correct Mode 1 and Mode 2 Form 1 sectors; scan an image
for sectors whose sync, header, EDC or ECC are damaged and name the file
each lies in; repair them in place with a backup, and restore it.")
# (CPack makes a shlibs file for each package that holds a shared object:
# only this one does.)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/libdravonis${DRAVONIS_ABI}.symbols ${CMAKE_CURRENT_BINARY_DIR}/debian/lib/symbols COPYONLY)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/lib/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/lib/symbols
                                           ${CMAKE_CURRENT_BINARY_DIR}/debian/lib/triggers)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack also gives such a package a postinst and a postrm that call ldconfig
# themselves, with no switch to leave them out; the trigger does that job,
# so they are taken out of the finished package.
set(CPACK_DRAVONIS_WITHOUT_LDCONFIG_SCRIPTS ${CPACK_DEBIAN_LIB_PACKAGE_NAME})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/deb_without_ldconfig_scripts.cmake)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libdravonis-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# libdravonis.a links verify's libraries and patch's liblzma (where the
# build found it): their development packages give a static link their -l
# names.
set(dravonis_static_dev_depends "libexpat1-dev, libzip-dev, libssl-dev, zlib1g-dev")
if(LIBLZMA_FOUND)
  string(APPEND dravonis_static_dev_depends ", liblzma-dev")
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "${CPACK_DEBIAN_LIB_PACKAGE_NAME} (= ${DRAVONIS_VERSION}), ${dravonis_static_dev_depends}")
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files of the Dravonis libraries for CD image tools
Headers and libraries for programs that read, check or repair raw CD
sectors and images, such as patchers, emulators and dumping tools:
 - the C API (libdravonis: scan, repair and restore images, build and check
   sectors), its .so link and the static libdravonis.a;
 - the C++ sector codec (headers, EDC, Reed-Solomon P/Q parity for Mode 1
   and Mode 2 Form 1/Form 2 sectors) and CD channel coding (scrambler, CIRC,
   R-W subcode packs), static libraries.
Comes with a CMake package (find_package(Dravonis)) and the pkg-config files
dravonis, dravonis-codec and dravonis-channel.")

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
foreach(component cli lib dev)
  string(TOUPPER ${component} c)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${c}_PACKAGE_NAME}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
