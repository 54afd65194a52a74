#!/usr/bin/env bash
# The benchmark: ReelPack's three modes on trees made by our own fixture writer, copy mode against
# `cp -p` of exactly the same files, and all three with 100 to 100,000 other files in the
# directory. Writes bench/RESULTS.md.
#
#   bash bench/run.sh
#
# Settings from the environment (all optional):
#   REELPACK_BENCH_BUILD   build directory (default build-bench, Release)
#   REELPACK_BENCH_WORK    scratch directory for the trees (default /tmp/reelpack-bench); removed
#   REELPACK_BENCH_REPEAT  timed runs per case (default 7, after one untimed run)
#   REELPACK_BENCH_SIZES   numbers of other files (default "100 1000 10000 100000")
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${REELPACK_BENCH_BUILD:-$root/build-bench}
work=${REELPACK_BENCH_WORK:-/tmp/reelpack-bench}
repeat=${REELPACK_BENCH_REPEAT:-7}
sizes=${REELPACK_BENCH_SIZES:-"100 1000 10000 100000"}
results=$root/bench/RESULTS.md

say() { printf '%s\n' "$*" >&2; }

# strace counts the system calls; it is the one tool the benchmark needs beyond the build.
if ! command -v strace >/dev/null 2>&1; then
  say "installing strace"
  apt-get install -y strace >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y strace >/dev/null; }
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
jobs=$(nproc 2>/dev/null || echo 2)
say "building in $build"
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DREELPACK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target reelpack reelpack_bench_trees reelpack_bench_measure >/dev/null

reelpack=$build/reelpack
trees=$build/reelpack_bench_trees
measure=$build/reelpack_bench_measure
rm -rf "$work"
mkdir -p "$work"
table=$work/table.tsv
: >"$table"

# System calls of one run: "total getdents64 directory-reads". A directory read is one opening
# of a directory to list it (the program's cache and cp alike open a directory only to list it).
# The run is made twice, once counting and once listing the opens, each after the same
# preparation as a timed run.
count_calls() {
  local prepare=$1 drive=$2
  shift 2
  "$prepare"
  settle
  strace -f -c -o "$work/strace-count" -E "REELPACK_DRIVE_C=$drive" -- "$@" >/dev/null
  "$prepare"
  settle
  strace -f -e trace=openat -e signal=none -o "$work/strace-opens" -E "REELPACK_DRIVE_C=$drive" -- "$@" >/dev/null
  local total getdents opens
  total=$(awk '$NF == "total" { print $4 }' "$work/strace-count")
  getdents=$(awk '$NF == "getdents64" { print $4 }' "$work/strace-count")
  opens=$(grep -c 'O_DIRECTORY' "$work/strace-opens" || true)
  echo "${total:-0} ${getdents:-0} ${opens:-0}"
}

# As the timed runs start: everything on disk, the file system done with it.
settle() {
  sync
  sleep 0.3
}

nothing() { :; }

# The time the host needs to list the directory once, which no look-up without regard to case
# can avoid: `ls -f` reads the names and nothing else.
listing_ms() {
  "$measure" --repeat "$repeat" --warmup -- ls -f "$1" | sed -n 's/^median_ms=\([0-9.]*\).*/\1/p'
}

# One line of the table: mode, other files, command, wall median, wall min, peak KiB, names,
# total calls, getdents64 calls, directory reads, one listing of the directory in ms.
record() { printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$table"; }

field() { sed -n "${2}p" <<<"$1" | tr ' ' '\n' | sed -n "s/^$3=//p"; }

fail() {
  say "benchmark run failed: $*"
  exit 1
}

copy_target=
fresh_copy_target() {
  rm -rf "$copy_target"
  mkdir -p "$copy_target"
}

run_copy() {
  local others=$1 tree=$work/copy-$1
  say "copy mode, $others other files"
  "$trees" copy "$tree" "$others"
  mapfile -t files <"$tree/files.txt"
  local names=${#files[@]}
  # Both write into an empty directory of their own in every run, from the show's directory.
  local lines
  lines=$("$measure" --repeat "$repeat" --warmup --fresh-dir "$tree/d{run}" --chdir "$tree/src" \
    --env "REELPACK_DRIVE_C=$tree" -- "$reelpack" COPYSHOW 'C:\D{run}' --then cp -p "${files[@]}" '../d{run}/')
  mkdir -p "$tree/check"
  (cd "$tree/src" && REELPACK_DRIVE_C=$tree "$reelpack" COPYSHOW 'C:\CHECK' >"$tree/out.txt")
  grep -q 'This slide show was copied:' "$tree/out.txt" || fail "copy mode did not copy the show"
  for name in "${files[@]}"; do
    cmp -s "$tree/src/$name" "$tree/check/${name^^}" || fail "copy of $name differs"
  done
  local ours theirs listing
  copy_target=$tree/s
  ours=$(cd "$tree/src" && count_calls fresh_copy_target "$tree" "$reelpack" COPYSHOW 'C:\S')
  theirs=$(cd "$tree/src" && count_calls fresh_copy_target "$tree" cp -p "${files[@]}" ../s/)
  listing=$(listing_ms "$tree/src")
  record copy "$others" reelpack "$(field "$lines" 1 median_ms)" "$(field "$lines" 1 min_ms)" \
    "$(field "$lines" 1 peak_rss_kib)" "$names" $ours "$listing"
  record copy "$others" "cp -p" "$(field "$lines" 2 median_ms)" "$(field "$lines" 2 min_ms)" \
    "$(field "$lines" 2 peak_rss_kib)" "$names" $theirs "$listing"
  rm -rf "$tree"
}

run_verify() {
  local others=$1 tree=$work/verify-$1
  say "verify mode, $others other files"
  "$trees" verify "$tree" "$others"
  local lines names
  lines=$("$measure" --repeat "$repeat" --warmup --chdir "$tree" --env "REELPACK_DRIVE_C=$tree" \
    --output "$tree/out.txt" -- "$reelpack" VERIFY 'C:\ARCH')
  grep -q 'This directory is complete.' "$tree/out.txt" || fail "verify mode found the archive incomplete"
  # Every name verify mode checks is one "Verifying" line under /s.
  names=$(cd "$tree" && REELPACK_DRIVE_C=$tree "$reelpack" VERIFY 'C:\ARCH' /S | grep -c '^Verifying ')
  local calls
  calls=$(cd "$tree" && count_calls nothing "$tree" "$reelpack" VERIFY 'C:\ARCH')
  record verify "$others" reelpack "$(field "$lines" 1 median_ms)" "$(field "$lines" 1 min_ms)" \
    "$(field "$lines" 1 peak_rss_kib)" "$names" $calls "$(listing_ms "$tree/arch")"
  rm -rf "$tree"
}

new_show=
no_new_show() { rm -f "$new_show"; }

run_create() {
  local others=$1 tree=$work/create-$1
  say "create mode, $others other files"
  "$trees" create "$tree" "$others"
  local lines names
  lines=$("$measure" --repeat "$repeat" --warmup --remove "$tree/arch/NEWSHOW.SHW" --chdir "$tree" \
    --env "REELPACK_DRIVE_C=$tree" --output "$tree/out.txt" -- "$reelpack" CREATE 'C:\ARCH')
  grep -q 'NEWSHOW.SHW created.' "$tree/out.txt" || fail "create mode did not create the show"
  # Every chart create mode reads is one line of the /s listing.
  rm -f "$tree/arch/NEWSHOW.SHW"
  names=$(cd "$tree" && REELPACK_DRIVE_C=$tree "$reelpack" CREATE 'C:\ARCH' /S | grep -c '^  CHT')
  local calls
  new_show=$tree/arch/NEWSHOW.SHW
  calls=$(cd "$tree" && count_calls no_new_show "$tree" "$reelpack" CREATE 'C:\ARCH')
  rm -f "$new_show"
  record create "$others" reelpack "$(field "$lines" 1 median_ms)" "$(field "$lines" 1 min_ms)" \
    "$(field "$lines" 1 peak_rss_kib)" "$names" $calls "$(listing_ms "$tree/arch")"
  rm -rf "$tree"
}

started=$(date +%s)
run_copy 0
run_verify 0
run_create 20000
for others in $sizes; do
  run_copy "$others"
  run_verify "$others"
  run_create "$others"
done
elapsed=$(($(date +%s) - started))

cpu=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
filesystem=$(stat -f -c %T "$work" 2>/dev/null || echo unknown)
memory=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo 2>/dev/null || true)

bash "$root/bench/report.sh" "$table" "$(nproc)" "${cpu:-unknown}" "$filesystem" "$(uname -sr)" "${memory:-unknown}" \
  "$repeat" "$elapsed" >"$results"
rm -rf "$work"
say "wrote $results"
cat "$results"
