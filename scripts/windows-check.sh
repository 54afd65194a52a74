#!/usr/bin/env bash
# Cross-builds the native Windows program with mingw-w64 (warnings are errors), runs the Windows
# test suites under wine with the skip list of tests/windows-skips.txt, checks that reelpack.exe is
# one PE32+ program importing only system DLLs, makes the release zip, and runs the program under
# wine on the bundled sample shows beside the Linux build, whose output and trees it must match
# byte for byte. Installs what it needs where it is missing (as root, or through sudo).
#
#   bash scripts/windows-check.sh [LINUX-BUILD-DIRECTORY]
#
# The Linux build to compare with is build/ (as scripts/check.sh leaves it) unless another is
# named; where it has no reelpack, a Release build without tests is made in build-windows-host/.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "windows-check: $*" >&2 && exit 1; }
step() { echo "== windows-check: $*"; }
source_dir=$(pwd)
build_dir="$source_dir/build-windows"
jobs=$(nproc 2>/dev/null || echo 2)

source scripts/needs.sh
need_command cmake cmake
need_command ninja ninja-build
need_command g++ g++
need_command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
[ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1 || needed_packages+=(wine64)
need_file /usr/src/googletest/CMakeLists.txt googletest
need_command nroff groff-base
need_command col bsdextrautils
need_command unzip unzip
install_needed
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

# A prefix of its own, made afresh. Its first start launches wine's services, which live on after
# the program that started them: they are started here, apart from the test runner and with
# nothing of its standard streams, so that they hold none of its pipes open. Mono and Gecko are
# not wanted (no .NET or HTML here), which keeps the first start short.
export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
stop_wine() { "$wineserver" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

step "toolchain and build"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DREELPACK_WERROR=ON -DREELPACK_TESTS=ON >/dev/null
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
setsid "$wineserver" -p </dev/null >/dev/null 2>&1
setsid "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || fail "wine does not start"
cmake --build "$build_dir" -j "$jobs"

step "one self-contained PE32+ program"
exe="$build_dir/reelpack.exe"
objdump=x86_64-w64-mingw32-objdump
headers=$("$objdump" -p "$exe")
grep -q '^Magic[[:space:]]*020b' <<<"$headers" || fail "$exe is no PE32+ program"
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u)
echo "$imports" | sed 's/^/   imports /'
for dll in $imports; do
  case "$dll" in
    kernel32.dll | msvcrt.dll | advapi32.dll | user32.dll | ntdll.dll | bcrypt.dll | ws2_32.dll | shell32.dll) ;;
    *) fail "reelpack.exe imports $dll, which no Windows has of itself: link it statically" ;;
  esac
done

step "the Windows test suites under wine (skip list: tests/windows-skips.txt)"
grep -v '^#' tests/windows-skips.txt | sed -n 's/^\([^[:space:]]\+\)[[:space:]]\+\(.*\)$/   skipped \1: \2/p'
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 600

step "the release zip"
(cd "$build_dir" && rm -f reelpack-*-windows-x86_64.zip && cpack -G ZIP >/dev/null)
zip=$(ls "$build_dir"/reelpack-*-windows-x86_64.zip)
listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$listed" = "LICENSE README.md reelpack.exe reelpack.txt " ] || fail "the zip holds $listed"
manual=$(unzip -p "$zip" reelpack.txt)
grep -q 'REELPACK_DRIVE_A' <<<"$manual" || fail "the zip's manual is not the manual"

step "the same output as the Linux build on the sample shows"
linux_build=$(cd "${1:-build}" 2>/dev/null && pwd || true)
if [ ! -x "$linux_build/reelpack" ] || [ ! -d "$linux_build/samples/ARCHIVE" ]; then
  linux_build="$source_dir/build-windows-host"
  cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELPACK_TESTS=OFF >/dev/null
  cmake --build "$linux_build" -j "$jobs" >/dev/null
fi
compare_dir="$build_dir/compare"
differences=0

# A file's name, size and time at the Windows host's precision (100 ns), then its bytes. A time
# that the run made itself (a written-back show, a new show) is the moment of the write on each
# host, and stands as "new".
compare_start=$(date +%s)
tree_state() {
  (cd "$1" && find usb samples -type f -printf '%p %s %T@\n' | sed 's/\(\.[0-9]\{7\}\)[0-9]*$/\1/' |
    awk -v start="$compare_start" '{ if ($3 + 0 >= start) $3 = "new"; print }' | sort &&
    find usb samples -type f -print0 | sort -z | xargs -0 -r sha256sum)
}

# Runs one command line on a fresh copy of the samples with each build, from ARCHIVE's parent (C:),
# with A: on an empty directory, and compares what each printed, its exit status and the trees.
compare() {
  local name=$1 form=$2
  shift 2
  local side
  for side in linux windows; do
    rm -rf "$compare_dir/$side"
    mkdir -p "$compare_dir/$side/usb" "$compare_dir/$side/samples"
    cp -a "$linux_build/samples/ARCHIVE" "$compare_dir/$side/samples/"
  done
  local status=0
  (cd "$compare_dir/linux/samples" &&
    REELPACK_DRIVE_A="$compare_dir/linux/usb" "$linux_build/reelpack" "$@" >../out 2>../err) || status=$?
  echo "exit $status" >>"$compare_dir/linux/out"
  status=0
  (cd "$compare_dir/windows/samples" &&
    REELPACK_DRIVE_A="$("$wine" winepath -w "$compare_dir/windows/usb" 2>/dev/null | tr -d '\r')" "$wine" "$exe" "$@" </dev/null \
      >../out 2>../err) || status=$?
  echo "exit $status" >>"$compare_dir/windows/out"
  if [ "$form" = host ]; then
    # The host forms print each drive's host path, which is the host's own, and end their lines
    # as the host's tools do: those are the differences by design.
    sed -i 's/\r$//; s/^\([SD]\): = .*/\1: = (host path)/' "$compare_dir/windows/out"
    sed -i 's/^\([SD]\): = .*/\1: = (host path)/' "$compare_dir/linux/out"
    sed -i 's/\r$//' "$compare_dir/windows/err"
  fi
  if ! cmp -s "$compare_dir/linux/out" "$compare_dir/windows/out"; then
    echo "   DIFFERS: $name (standard output or exit status)"
    diff <(od -c "$compare_dir/linux/out") <(od -c "$compare_dir/windows/out") | head -20
    differences=$((differences + 1))
  elif ! cmp -s "$compare_dir/linux/err" "$compare_dir/windows/err"; then
    echo "   DIFFERS: $name (standard error)"
    differences=$((differences + 1))
  elif ! diff <(tree_state "$compare_dir/linux") <(tree_state "$compare_dir/windows") >"$compare_dir/tree.diff"; then
    echo "   DIFFERS: $name (the files left)"
    head -10 "$compare_dir/tree.diff"
    differences=$((differences + 1))
  else
    echo "   same: $name"
  fi
}

compare "copy with /s" dos 'C:\ARCHIVE\QUARTER' 'A:\' /s
compare "copy of the other show" dos 'C:\ARCHIVE\BUDGET.SHW' 'A:\'
compare "copy with /s /u" dos 'C:\ARCHIVE\QUARTER' 'A:\' /s /u
compare "verify with /s" dos VERIFY 'C:\ARCHIVE' /s
compare "create with /s" dos CREATE 'C:\ARCHIVE' /s
compare "usage" dos
compare "host copy" host --copy --list ARCHIVE/QUARTER.SHW ../usb
compare "host verify" host --verify --list ARCHIVE
[ "$differences" -eq 0 ] || fail "$differences runs differ from the Linux build"
step "passed"
