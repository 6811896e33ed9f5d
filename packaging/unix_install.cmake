# The Unix tree: dravonis-cli with its man page and bash completion, README
# and the licence; the C API's shared library; and for building against
# them, the C API's header, static library and .so link, the codec and
# channel libraries with their headers, a CMake package (find_package(Dravonis))
# and pkg-config files. Component `cli` is the program, `lib` the shared
# library, `dev` the rest (three Debian packages).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/dravonis)

if(TARGET dravonis-cli)
  install(TARGETS dravonis-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${doc_dir} COMPONENT cli)
  install(FILES dravonis-cli.bash-completion RENAME dravonis-cli
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT cli)
  include(${CMAKE_CURRENT_SOURCE_DIR}/man_page.cmake)
endif()

# The libraries for other programs (emulators, dumping tools). Installed
# names carry the project's: a bare libcodec.a would clash in /usr/lib.
# Their headers are <dravonis/codec.h> and <dravonis/channel.h>, in the tree
# (include/) as installed.
foreach(library codec channel)
  set_target_properties(${library} PROPERTIES OUTPUT_NAME dravonis-${library})
endforeach()
install(TARGETS codec channel EXPORT DravonisTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# A stripped install (the packages') drops the libraries' debugging
# sections as Debian's own -dev packages do, and keeps their symbols.

# The C API: libdravonis.so.2.x.y and its soname link in `lib`, the .so link
# a program links by in `dev` with libdravonis.a and the header. A shared
# library is read, not run: mode 0644, as Debian asks.
install(TARGETS dravonis EXPORT DravonisTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${DRAVONIS_STATIC_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
get_filename_component(static_api_name ${DRAVONIS_STATIC_LIBRARY} NAME)

foreach(archive $<TARGET_FILE_NAME:codec> $<TARGET_FILE_NAME:channel> ${static_api_name})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment --remove-section=.note
      --enable-deterministic-archives
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/${archive}\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT dev)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/include/dravonis/dravonis.h ${PROJECT_SOURCE_DIR}/include/dravonis/codec.h
              ${PROJECT_SOURCE_DIR}/include/dravonis/channel.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dravonis COMPONENT dev)

set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Dravonis)
install(EXPORT DravonisTargets NAMESPACE Dravonis:: DESTINATION ${cmake_dir} COMPONENT dev)
configure_package_config_file(DravonisConfig.cmake.in DravonisConfig.cmake INSTALL_DESTINATION ${cmake_dir})
write_basic_package_version_file(DravonisConfigVersion.cmake VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/DravonisConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/DravonisConfigVersion.cmake
        DESTINATION ${cmake_dir} COMPONENT dev)

# pkg-config finds its prefix from where the file lies, so the tree can be
# installed under any prefix (cmake --install --prefix) or moved.
# `dravonis` is the C API; `dravonis-codec` and `dravonis-channel` the C++
# libraries.
file(RELATIVE_PATH pc_prefix_from_here /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" pc_prefix_from_here "${pc_prefix_from_here}")
# libdravonis.a needs liblzma where the disc library decodes xdelta's LZMA with it.
find_package(LibLZMA)
set(pc_lzma "")
if(LIBLZMA_FOUND)
  set(pc_lzma " -llzma")
endif()
foreach(pc dravonis dravonis-codec dravonis-channel)
  configure_file(${pc}.pc.in ${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endforeach()
