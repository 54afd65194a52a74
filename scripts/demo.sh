#!/usr/bin/env bash
# Builds ReelPack (Release, without the tests, in build-demo/) and runs its main job on the bundled
# sample shows, the way a user would: first the host forms on host paths (a copy of the archive in
# "archive", a USB stick played by the directory "usb stick"), then the DOS forms on drive letters
# (C: the samples directory, A: a fresh stick, D: a scratch copy of the archive). Everything it
# works on is made fresh on every run. Installs what it needs where it is missing (as root, or
# through sudo): cmake and g++; GoogleTest is not needed.
#
# The DOS forms end every line in CR LF, as on DOS; this demo removes the CR for display. The host
# forms end their lines in LF and are shown as they are, each with its exit status.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/needs.sh
need_command cmake cmake
need_command g++ g++
need_command ninja ninja-build
install_needed

jobs=$(nproc 2>/dev/null || echo 2)
build="$root/build-demo"
echo "Building ReelPack and the sample shows in build-demo/ ..."
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELPACK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target reelpack reelpack_samples >/dev/null

samples="$build/samples"
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo/host/usb stick" "$demo/dos/usb" "$demo/dos/scratch"
cp -r "$samples/ARCHIVE" "$demo/host/archive"
cp -r "$samples/ARCHIVE" "$demo/dos/scratch/"

# Only the mappings of this demo count, whatever the caller's environment holds.
while IFS= read -r variable; do unset "$variable"; done < <(compgen -v REELPACK_DRIVE_ || true)
export PATH="$build:$PATH"

say() { printf '\n### %s\n' "$*"; }
show() { printf '$ %s\n' "$*"; }
# Runs the program as the command line shows it, prints its output without the CRs and its exit
# status, and stops the demo when the status is not the one expected.
reelpack_run() {
  local expected=$1
  shift
  local shown="reelpack" word
  for word in "$@"; do
    if [[ "$word" =~ ^[A-Za-z0-9_./:-]+$ ]]; then shown+=" $word"; else shown+=" '$word'"; fi
  done
  show "$shown"
  local status=0
  reelpack "$@" | tr -d '\r' || status=$?
  [ "${1:0:2}" = "--" ] && echo "(exit status $status)"
  [ "$status" -eq "$expected" ] || { echo "demo: reelpack ended with $status, not $expected" >&2; exit 1; }
}

say "Host forms: host paths, drives mapped by the program, an exit status to test"
cd "$demo/host"
show "cd $demo/host"
show "ls archive"
ls -x -w 80 -T 0 archive

say "Copy QUARTER.SHW to the stick, listing each file; TRENDS.CHT is missing, so the status is 1"
reelpack_run 1 --copy --list archive/QUARTER.SHW 'usb stick'

say "The report names another show that QUARTER.SHW uses: copy it too"
reelpack_run 0 --copy archive/BUDGET.SHW 'usb stick'

say "Is the stick complete? (not while TRENDS.CHT is missing)"
reelpack_run 1 --verify 'usb stick'

say "Check one show alone, the safe way to see what a copy would need"
reelpack_run 0 --verify --list archive/BUDGET.SHW

say "Build a new show from the charts of the archive"
reelpack_run 0 --create --list archive

say "DOS forms: C: is the current directory (no REELPACK_DRIVE_C), A: a fresh stick, D: a scratch copy"
cd "$samples"
export REELPACK_DRIVE_A="$demo/dos/usb"
export REELPACK_DRIVE_D="$demo/dos/scratch"
show "cd $samples"
show "export REELPACK_DRIVE_A=$REELPACK_DRIVE_A"
show "export REELPACK_DRIVE_D=$REELPACK_DRIVE_D"

say "Copy the show QUARTER.SHW from the archive to the stick, listing each file (/s)"
reelpack_run 0 'C:\ARCHIVE\QUARTER' 'A:\' /s

say "Copy the other show that it uses"
reelpack_run 0 'C:\ARCHIVE\BUDGET' 'A:'

say "Verify the archive, listing each file (/s)"
reelpack_run 0 VERIFY 'C:\ARCHIVE' /s

say "Build a new show from the charts of the scratch copy (/s)"
reelpack_run 0 CREATE 'D:\ARCHIVE' /s

printf '\nDemo done. The host forms worked in %s, the DOS forms in %s.\n' "$demo/host" "$demo/dos"
