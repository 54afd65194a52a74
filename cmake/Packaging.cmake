# Installation, the manual page, the bundled sample shows and the Debian package.
#
#   cmake --install build --prefix /usr/local    bin/reelpack, share/man/man1/reelpack.1.gz and
#                                                share/reelpack/samples/ARCHIVE/...
#   cpack --config build/CPackConfig.cmake -G DEB    reelpack_<version>_<arch>.deb

include(GNUInstallDirs)

# The manual page carries the project's version; Debian wants it compressed, and without a name
# or time stamp in the gzip header so that two builds give the same file.
set(REELPACK_MANUAL_PAGE ${PROJECT_BINARY_DIR}/man/reelpack.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/reelpack.1 ${REELPACK_MANUAL_PAGE} @ONLY)
find_program(REELPACK_GZIP gzip)
if(REELPACK_GZIP)
  set(REELPACK_INSTALLED_PAGE ${PROJECT_BINARY_DIR}/man/gz/reelpack.1.gz)
  add_custom_command(
    OUTPUT ${REELPACK_INSTALLED_PAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man/gz
    COMMAND ${CMAKE_COMMAND} -E copy ${REELPACK_MANUAL_PAGE} ${PROJECT_BINARY_DIR}/man/gz/reelpack.1
    COMMAND ${REELPACK_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/man/gz/reelpack.1
    DEPENDS ${REELPACK_MANUAL_PAGE}
    COMMENT "Compressing the manual page"
    VERBATIM)
else()
  set(REELPACK_INSTALLED_PAGE ${REELPACK_MANUAL_PAGE})
endif()
add_custom_target(reelpack_manual_page ALL DEPENDS ${REELPACK_INSTALLED_PAGE})

# The sample shows are written by our own fixture writer at build time, into the build tree, so
# the demo, the package and a curious user all get the same files without any binary in the source.
add_executable(reelpack_make_samples ${PROJECT_SOURCE_DIR}/tools/make_samples.cpp)
target_link_libraries(reelpack_make_samples PRIVATE reelpack_fixtures)
set(REELPACK_SAMPLES_DIR ${PROJECT_BINARY_DIR}/samples)
set(REELPACK_SAMPLES_STAMP ${PROJECT_BINARY_DIR}/CMakeFiles/reelpack_samples.stamp)
add_custom_command(
  OUTPUT ${REELPACK_SAMPLES_STAMP}
  COMMAND reelpack_make_samples ${REELPACK_SAMPLES_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${REELPACK_SAMPLES_STAMP}
  DEPENDS reelpack_make_samples
  COMMENT "Writing the sample shows into ${REELPACK_SAMPLES_DIR}"
  VERBATIM)
add_custom_target(reelpack_samples ALL DEPENDS ${REELPACK_SAMPLES_STAMP})

install(TARGETS reelpack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${REELPACK_INSTALLED_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Fixed modes, whatever the builder's umask. A user copies the archive to a directory of their
# own before working on it: copy mode opens a show for reading and writing, and create mode writes
# into the directory.
install(DIRECTORY ${REELPACK_SAMPLES_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/reelpack/samples
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME reelpack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ReelPack developers")
set(CPACK_PACKAGE_CONTACT "ReelPack developers <reelpack-dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy, check and build slide shows with every file they need")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "ReelPack is the command-line utility of a DOS presentation-graphics\n"
    "package, running natively on this system while behaving exactly as the\n"
    "DOS program did. It copies a slide show together with every chart and\n"
    "linked file it needs, checks that a directory holds everything its shows\n"
    "need, and builds a new show from the charts of a directory. Drive letters\n"
    "are mapped to host directories through REELPACK_DRIVE_A ... REELPACK_DRIVE_Z.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# dpkg-shlibdeps (dpkg-dev) works the dependencies out from the binary; without it the package
# names the three libraries that a C++ program built by g++ links.
find_program(REELPACK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(REELPACK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
