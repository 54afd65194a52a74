# The Windows release: one zip with reelpack.exe, the manual as text and the README.
#
#   cmake --install build-windows --prefix DIR     DIR/reelpack.exe, README.md, LICENSE, reelpack.txt
#   cpack --config build-windows/CPackConfig.cmake    reelpack-<version>-windows-x86_64.zip
#
# The manual page is rendered by the build host's nroff, without the terminal's overstrikes, and its
# lines end in CR LF so that every Windows editor shows it as it is.

find_program(REELPACK_NROFF nroff REQUIRED)
find_program(REELPACK_COL col REQUIRED)
set(REELPACK_MANUAL_TEXT ${PROJECT_BINARY_DIR}/doc/reelpack.txt)
add_custom_command(
  OUTPUT ${REELPACK_MANUAL_TEXT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
  COMMAND sh -c "'${REELPACK_NROFF}' -man -Tascii '${PROJECT_SOURCE_DIR}/docs/reelpack.1' | '${REELPACK_COL}' -bx | sed 's/$/\\r/' > '${REELPACK_MANUAL_TEXT}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/reelpack.1
  COMMENT "Rendering the manual page as text for Windows"
  VERBATIM)
add_custom_target(reelpack_manual_text ALL DEPENDS ${REELPACK_MANUAL_TEXT})

install(TARGETS reelpack RUNTIME DESTINATION .)
install(FILES ${REELPACK_MANUAL_TEXT} ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME reelpack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ReelPack developers")
set(CPACK_PACKAGE_FILE_NAME reelpack-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
