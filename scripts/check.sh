#!/usr/bin/env bash
# Builds ReelPack with warnings as errors and passes every test, then does the same with
# AddressSanitizer and UndefinedBehaviorSanitizer, and once more with clang, which warns about
# things that GCC passes over. Installs what it needs where it is missing (as root, or through
# sudo): the build tools, GoogleTest, and the tools with which the tests of disk-image drives make
# and read their images.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/needs.sh
need_command cmake cmake
need_command g++ g++
need_command clang++ clang
need_command ninja ninja-build
need_file /usr/include/gtest/gtest.h libgtest-dev
need_file /usr/include/gmock/gmock.h libgmock-dev
need_command mkfs.fat dosfstools
need_command mcopy mtools
# Drives that are archives read them through libarchive; their tests pack with the field's tools.
need_file /usr/include/archive.h libarchive-dev
need_command zip zip
need_command lha jlha-utils
need_command 7zz 7zip
need_command genisoimage genisoimage
need_command gcab gcab
need_command bsdtar libarchive-tools
install_needed

jobs=$(nproc 2>/dev/null || echo 2)
generator=(-G Ninja)

cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DREELPACK_WERROR=ON -DREELPACK_TESTS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# Once more with every file written under a temporary name, the way taken on file systems that
# offer no unnamed files (vfat, many network file systems).
REELPACK_UNNAMED_FILES=0 ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DREELPACK_WERROR=ON -DREELPACK_SANITIZE=ON \
  -DREELPACK_TESTS=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

cmake -S . -B build-clang "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DREELPACK_WERROR=ON -DREELPACK_TESTS=ON
cmake --build build-clang -j "$jobs"
ctest --test-dir build-clang --output-on-failure -j "$jobs"
