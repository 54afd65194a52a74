# Cross-builds the native Windows program (64-bit, PE32+) with Debian's mingw-w64:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The posix thread model gives std::thread (a large directory is sorted on a second thread) through
# winpthreads. The C++ runtime, libgcc and winpthreads are linked statically, so that reelpack.exe
# is one file that imports only the DLLs every Windows has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(REELPACK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${REELPACK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${REELPACK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${REELPACK_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${REELPACK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static takes winpthreads' archive instead of its DLL; the two -static-lib* say the same for the
# compiler's own runtime, for links that name them apart.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs built here run under wine: the build's own tools (the sample writer), GoogleTest's test
# discovery and ctest all start them through it.
find_program(REELPACK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT REELPACK_WINE)
  find_program(REELPACK_WINE NAMES wine64 wine)
endif()
if(REELPACK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${REELPACK_WINE})
endif()
