# Installation, the manual page, the copyright file and changelog, bash completion, the bundled
# sample shows and the Debian package.
#
#   cmake --install build --prefix /usr/local    bin/reelpack, share/man/man1/reelpack.1.gz,
#                                                share/doc/reelpack/{copyright,changelog.gz},
#                                                share/bash-completion/completions/reelpack and
#                                                share/reelpack/samples/ARCHIVE/...
#   cpack --config build/CPackConfig.cmake -G DEB    reelpack_<version>_<arch>.deb

# The Windows build has a release of its own: a zip (cmake/PackagingWindows.cmake).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
  return()
endif()

include(GNUInstallDirs)

# The version is written out in the manual page and the changelog, so that each reads right in the
# source tree too; the build refuses a copy that has fallen behind the project's version.
function(reelpack_check_version file pattern)
  file(STRINGS ${file} lines REGEX "${pattern}" LIMIT_COUNT 1)
  string(REGEX MATCH "${pattern}" matched "${lines}")
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${file} gives version '${CMAKE_MATCH_1}', the project is ${PROJECT_VERSION}: "
                        "write ${PROJECT_VERSION} there")
  endif()
endfunction()
reelpack_check_version(${PROJECT_SOURCE_DIR}/docs/reelpack.1 "^\\.TH REELPACK 1 [^ ]+ \"ReelPack ([^\"]+)\"")
reelpack_check_version(${PROJECT_SOURCE_DIR}/docs/changelog "^reelpack \\(([^)]+)\\)")

# Debian wants documentation compressed, and without a name or time stamp in the gzip header so
# that two builds give the same file.
find_program(REELPACK_GZIP gzip)
set(REELPACK_DOCUMENTS)
function(reelpack_compressed source installed_name variable)
  set(copy ${PROJECT_BINARY_DIR}/doc/${installed_name})
  configure_file(${source} ${copy} COPYONLY)
  if(REELPACK_GZIP)
    add_custom_command(
      OUTPUT ${copy}.gz
      COMMAND ${REELPACK_GZIP} -9 -n -k -f ${copy}
      DEPENDS ${copy}
      COMMENT "Compressing ${installed_name}"
      VERBATIM)
    set(${variable} ${copy}.gz PARENT_SCOPE)
    set(REELPACK_DOCUMENTS ${REELPACK_DOCUMENTS} ${copy}.gz PARENT_SCOPE)
  else()
    set(${variable} ${copy} PARENT_SCOPE)
  endif()
endfunction()
reelpack_compressed(${PROJECT_SOURCE_DIR}/docs/reelpack.1 reelpack.1 REELPACK_INSTALLED_PAGE)
reelpack_compressed(${PROJECT_SOURCE_DIR}/docs/changelog changelog REELPACK_INSTALLED_CHANGELOG)
add_custom_target(reelpack_documents ALL DEPENDS ${REELPACK_DOCUMENTS})

# The machine-readable copyright file, made from LICENSE so that the licence is written once.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE REELPACK_LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" REELPACK_COPYRIGHT_LINE "${REELPACK_LICENSE}")
set(REELPACK_COPYRIGHT_HOLDER ${CMAKE_MATCH_1})
string(REGEX REPLACE "^.*\n\n(Permission is hereby granted)" "\\1" REELPACK_LICENSE_TEXT "${REELPACK_LICENSE}")
string(STRIP "${REELPACK_LICENSE_TEXT}" REELPACK_LICENSE_TEXT)
# In the copyright format, licence lines are indented by one blank and an empty line is " .".
string(REPLACE "\n\n" "\n.\n" REELPACK_LICENSE_TEXT "${REELPACK_LICENSE_TEXT}")
string(REPLACE "\n" "\n " REELPACK_LICENSE_TEXT "${REELPACK_LICENSE_TEXT}")
set(REELPACK_COPYRIGHT_FILE ${PROJECT_BINARY_DIR}/doc/copyright)
file(WRITE ${REELPACK_COPYRIGHT_FILE}
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: reelpack\n"
     "\n"
     "Files: *\n"
     "Copyright: ${REELPACK_COPYRIGHT_HOLDER}\n"
     "License: Expat\n"
     " ${REELPACK_LICENSE_TEXT}\n")

install(TARGETS reelpack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${REELPACK_INSTALLED_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${REELPACK_COPYRIGHT_FILE} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${REELPACK_INSTALLED_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/completion/reelpack DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# The sample shows, as the build tools wrote them (tools/CMakeLists.txt): installed when they were
# made, so that installing a build of the program alone needs neither them nor the fixture writer.
# Fixed modes, whatever the builder's umask. A user copies the archive to a directory of their
# own before working on it: copy mode opens a show for reading and writing, and create mode writes
# into the directory.
install(DIRECTORY ${REELPACK_SAMPLES_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/reelpack/samples OPTIONAL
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
    "need, and builds a new show from the charts of a directory.\n"
    "The host forms (reelpack --copy, --verify, --create) take host paths and\n"
    "tell by their exit status how each run ended; the DOS forms take DOS paths\n"
    "on drive letters mapped through REELPACK_DRIVE_A ... REELPACK_DRIVE_Z.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# dpkg-shlibdeps (dpkg-dev) works the dependencies out from the binary; without it the package
# names the three libraries that a C++ program built by g++ links. libarchive is loaded only when
# a run first meets an archive, so no tool finds it in the binary: it is named here.
find_program(REELPACK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(REELPACK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libarchive13")
endif()
include(CPack)
