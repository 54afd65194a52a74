#!/usr/bin/env bash
# Builds ReelPack (Release, in build/) and runs its main job on the bundled sample shows, the way
# a user would: drive C: is the samples directory, A: stands for a USB stick and D: for a scratch
# copy of the archive. It copies a show from the archive to the stick, copies the other show that
# the first one uses, verifies the archive and the stick, and builds a new show with CREATE in the
# scratch copy. The stick and the scratch copy are made fresh on every run.
#
# The program ends every line in CR LF, as on DOS; this demo removes the CR for display and
# passes everything else through as the program printed it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
# The build configures the tests as well, so GoogleTest must be there.
[ -f /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake ] || [ -d /usr/include/gtest ] ||
  missing+=(libgtest-dev)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "demo: missing ${missing[*]}; install them first, for example:" >&2
  echo "  apt-get install cmake g++ ninja-build libgtest-dev" >&2
  exit 1
fi

# The same configuration as scripts/check.sh, so that the two share build/ without rebuilding.
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
echo "Building ReelPack and the sample shows in build/ ..."
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DREELPACK_WERROR=ON >/dev/null
cmake --build build -j "$jobs" --target reelpack reelpack_samples >/dev/null

samples="$root/build/samples"
demo="$root/build/demo"
rm -rf "$demo"
mkdir -p "$demo/usb" "$demo/scratch"
cp -r "$samples/ARCHIVE" "$demo/scratch/"

# Only the mappings of this demo count, whatever the caller's environment holds.
while IFS= read -r variable; do unset "$variable"; done < <(compgen -v REELPACK_DRIVE_ || true)
export PATH="$root/build:$PATH"
export REELPACK_DRIVE_A="$demo/usb"
export REELPACK_DRIVE_D="$demo/scratch"
cd "$samples"

say() { printf '\n### %s\n' "$*"; }
show() { printf '$ %s\n' "$*"; }
# Runs the program, shows its output without the CRs, and stops the demo if it fails.
reelpack_run() {
  local shown="reelpack" word
  for word in "$@"; do
    if [[ "$word" =~ ^[A-Za-z0-9_./:-]+$ ]]; then shown+=" $word"; else shown+=" '$word'"; fi
  done
  show "$shown"
  local status=0
  reelpack "$@" | tr -d '\r' || status=$?
  [ "$status" -eq 0 ] || { echo "demo: reelpack ended with $status" >&2; exit 1; }
}

say "Drives: C: is the current directory (no REELPACK_DRIVE_C), A: a fresh USB stick, D: a scratch copy"
show "cd $samples"
show "export REELPACK_DRIVE_A=$demo/usb"
show "export REELPACK_DRIVE_D=$demo/scratch"
show "ls ARCHIVE"
ls -x -w 80 -T 0 ARCHIVE

say "Copy the show QUARTER.SHW from the archive to the stick, listing each file (/s)"
reelpack_run 'C:\ARCHIVE\QUARTER' 'A:\' /s

say "The report names another show that QUARTER.SHW uses: copy it too"
reelpack_run 'C:\ARCHIVE\BUDGET' 'A:'
show "ls $demo/usb"
ls -x -w 80 -T 0 "$demo/usb"

say "Verify the archive, listing each file (/s)"
reelpack_run VERIFY 'C:\ARCHIVE' /s

say "Verify the stick"
reelpack_run VERIFY 'A:\'

say "Build a new show from the charts of the scratch copy (/s)"
reelpack_run CREATE 'D:\ARCHIVE' /s
show "ls -l $demo/scratch/ARCHIVE/NEWSHOW.SHW"
ls -l "$demo/scratch/ARCHIVE/NEWSHOW.SHW"

printf '\nDemo done. The stick is %s, the scratch copy %s.\n' "$demo/usb" "$demo/scratch"
