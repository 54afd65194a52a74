# The code page tables, written at build time by tools/make_codepages.cpp from glibc's iconv and
# towupper. The generator is built with the build host's own compiler and run on the build host,
# also when the program is cross-built for Windows, so that both programs hold the same tables.
#
#   reelpack_code_page_tables(<variable>)   sets <variable> to the generated source, to be
#                                           compiled into a target of the calling directory
if(CMAKE_CROSSCOMPILING)
  find_program(REELPACK_HOST_CXX NAMES c++ g++ clang++ DOC "The build host's C++ compiler, for the code page generator")
  if(NOT REELPACK_HOST_CXX)
    message(FATAL_ERROR "The code page tables are generated on the build host: set REELPACK_HOST_CXX to its C++ compiler")
  endif()
else()
  set(REELPACK_HOST_CXX ${CMAKE_CXX_COMPILER})
endif()

function(reelpack_code_page_tables variable)
  set(source ${PROJECT_SOURCE_DIR}/tools/make_codepages.cpp)
  set(generator ${CMAKE_CURRENT_BINARY_DIR}/make_codepages${CMAKE_HOST_EXECUTABLE_SUFFIX})
  set(tables ${CMAKE_CURRENT_BINARY_DIR}/CodePageTables.cpp)
  set(flags -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
  if(REELPACK_WERROR)
    list(APPEND flags -Werror)
  endif()
  add_custom_command(
    OUTPUT ${generator}
    COMMAND ${REELPACK_HOST_CXX} ${flags} -o ${generator} ${source}
    DEPENDS ${source}
    COMMENT "Building the code page generator for the build host"
    VERBATIM)
  add_custom_command(
    OUTPUT ${tables}
    COMMAND ${generator} ${tables}
    DEPENDS ${generator}
    COMMENT "Writing the code page tables from glibc's iconv and towupper"
    VERBATIM)
  set(${variable} ${tables} PARENT_SCOPE)
endfunction()
