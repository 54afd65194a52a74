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
fail() {
  say "benchmark failed: $*"
  exit 1
}

# strace counts the system calls; it is the one tool the benchmark needs beyond the build.
if ! command -v strace >/dev/null 2>&1; then
  say "installing strace"
  apt-get install -y strace >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y strace >/dev/null; }
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
say "building in $build"
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DREELPACK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target reelpack reelpack_bench_trees reelpack_bench_measure >/dev/null

reelpack=$build/reelpack
trees=$build/reelpack_bench_trees
measure=$build/reelpack_bench_measure
rm -rf "$work"
mkdir -p "$work/notes"
# The program's drives are the trees themselves; what the benchmark writes for itself goes to
# notes/, outside every drive, so that no run meets a directory the benchmark just changed.
notes=$work/notes
table=$notes/table.tsv
: >"$table"
drives=()

# As the timed runs start: everything on disk, the file system done with it.
settle() {
  sync
  sleep 0.3
}

# System calls of one run: "total getdents64 directory-reads". A directory read is one opening
# of a directory to list it (the program's cache and cp alike open a directory only to list it).
# The run is made twice, once counting and once listing the opens, each after the same
# preparation as a timed run, with the drives in `drives` (NAME=VALUE settings).
count_calls() {
  local prepare=$1
  shift
  local settings=()
  for drive in "${drives[@]}"; do settings+=(-E "$drive"); done
  "$prepare"
  settle
  strace -f -c -o "$notes/strace-count" "${settings[@]}" -- "$@" >/dev/null
  "$prepare"
  settle
  strace -f -e trace=openat -e signal=none -o "$notes/strace-opens" "${settings[@]}" -- "$@" >/dev/null
  local total getdents opens
  total=$(awk '$NF == "total" { print $4 }' "$notes/strace-count")
  getdents=$(awk '$NF == "getdents64" { print $4 }' "$notes/strace-count")
  opens=$(grep -c 'O_DIRECTORY' "$notes/strace-opens" || true)
  echo "${total:-0} ${getdents:-0} ${opens:-0}"
}

# What the host alone needs to list a directory once, which no look-up without regard to case
# can do without.
listing_ms() { "$measure" --repeat "$repeat" --list "$1" | sed -n 's/^median_ms=//p'; }

# One line of the table: mode, other files, command, wall median, wall fastest, peak KiB,
# checked names, total calls, getdents64 calls, directory reads, one listing in ms, and the wall
# median, checked names and fastest wall time of the smaller twin (0 where there is none).
record() {
  local fields=("$@")
  while [ ${#fields[@]} -lt 14 ]; do fields+=(0); done
  (IFS=$'\t' && echo "${fields[*]}") >>"$table"
}

# Field NAME of line N of the measure tool's output.
field() { sed -n "${2}p" <<<"$1" | tr ' ' '\n' | sed -n "s/^$3=//p"; }

# Runs the commands in turns (so that a drift of the machine's speed touches them alike) with the
# drives in `drives`, standing in the first, and prints the measure tool's lines, one per command.
timed() {
  local settings=()
  for drive in "${drives[@]}"; do settings+=(--env "$drive"); done
  "$measure" --repeat "${timed_repeat:-$repeat}" --warmup --chdir "${drives[0]#*=}" "${settings[@]}" "$@"
}

copy_target=
fresh_copy_target() {
  rm -rf "$copy_target"
  mkdir -p "$copy_target"
}
new_show=
no_new_show() { rm -f "$new_show"; }
nothing() { :; }

# Copies the show once on drive LETTER and checks that every copy equals its source.
check_copy() {
  local tree=$1 letter=$2
  mkdir -p "$tree/check"
  (cd "$tree" && env "${drives[@]}" "$reelpack" "$letter:\\SRC\\COPYSHOW" "$letter:\\CHECK" >"$notes/out.txt")
  grep -q 'This slide show was copied:' "$notes/out.txt" || fail "copy mode did not copy the show"
  while read -r name; do
    cmp -s "$tree/src/$name" "$tree/check/${name^^}" || fail "copy of $name differs"
  done <"$tree/files.txt"
  rm -rf "$tree/check"
}

# (a) copy mode against cp -p followed by sync -f, both from the show's directory into an empty one:
# the program has its copies on the disk before it reports them, so its peer is measured the same
# way. The peer runs under one sh, which costs about a millisecond.
say "copy mode against cp -p and sync -f"
peer_copy='for last; do :; done; cp -p "$@" && sync -f "$last"'

tree=$work/alone
"$trees" copy "$tree" 0
drives=("REELPACK_DRIVE_C=$tree")
check_copy "$tree" C
mapfile -t files <"$tree/files.txt"
lines=$("$measure" --repeat "$repeat" --warmup --fresh-dir "$tree/d{run}" --chdir "$tree/src" \
  --env "${drives[0]}" -- "$reelpack" COPYSHOW 'C:\D{run}' --then sh -c "$peer_copy" sh "${files[@]}" '../d{run}/')
copy_target=$tree/s
ours=$(cd "$tree/src" && count_calls fresh_copy_target "$reelpack" COPYSHOW 'C:\S')
theirs=$(cd "$tree/src" && count_calls fresh_copy_target sh -c "$peer_copy" sh "${files[@]}" ../s/)
listing=$(listing_ms "$tree/src")
record copy 0 reelpack "$(field "$lines" 1 median_ms)" "$(field "$lines" 1 min_ms)" \
  "$(field "$lines" 1 peak_rss_kib)" "${#files[@]}" $ours "$listing"
record copy 0 "cp -p; sync -f" "$(field "$lines" 2 median_ms)" "$(field "$lines" 2 min_ms)" \
  "$(field "$lines" 2 peak_rss_kib)" "${#files[@]}" $theirs "$listing"
rm -rf "$tree"

# Each mode over directories of every size, measured in turns; each tree is a drive of its own,
# C: for the first size, D: for the next and so on, so that every run works one directory below
# a drive's root, as a user's would.
letters=(C D E F G H I J)
grow() {
  local mode=$1
  shift
  local counts=("$@") commands=() options=() index=0
  drives=()
  for others in "${counts[@]}"; do
    local tree=$work/$mode-$others letter=${letters[$index]}
    index=$((index + 1))
    say "$mode mode: writing the tree with $others other files"
    "$trees" "$mode" "$tree" "$others"
    drives+=("REELPACK_DRIVE_$letter=$tree")
    [ ${#commands[@]} -gt 0 ] && commands+=(--then)
    # Copy and create mode also run on the smaller twin of their show or directory, right after
    # the full one.
    case $mode in
      copy)
        commands+=("$reelpack" "$letter:\\SRC\\COPYSHOW" "$letter:\\D{run}" --then "$reelpack" "$letter:\\SRC\\TENSHOW" "$letter:\\E{run}")
        options+=(--fresh-dir "$tree/d{run}" --fresh-dir "$tree/e{run}")
        ;;
      verify) commands+=("$reelpack" VERIFY "$letter:\\ARCH") ;;
      create)
        commands+=("$reelpack" CREATE "$letter:\\ARCH" --then "$reelpack" CREATE "$letter:\\ARCH10")
        options+=(--remove "$tree/arch/NEWSHOW.SHW" --remove "$tree/arch10/NEWSHOW.SHW")
        ;;
    esac
  done
  index=0
  if [ "$mode" = copy ]; then
    for others in "${counts[@]}"; do
      check_copy "$work/$mode-$others" "${letters[$index]}"
      index=$((index + 1))
    done
  fi
  say "$mode mode: timing"
  local lines
  # The difference to a smaller twin is a small part of each run: more runs keep it clear of the
  # noise. A create run takes a few milliseconds and writes next to nothing, so it needs less
  # waiting before it.
  local timed_repeat=$repeat
  case $mode in
    copy) timed_repeat=$((repeat * 2)) ;;
    create)
      timed_repeat=$((repeat * 5))
      options+=(--settle-ms 50)
      ;;
  esac
  lines=$(timed "${options[@]}" --output "$notes/out.txt" -- "${commands[@]}")
  index=0
  local line=0 pair=1
  [ "$mode" = verify ] && pair=0
  for others in "${counts[@]}"; do
    local tree=$work/$mode-$others letter=${letters[$index]} names calls listing small_names=0
    index=$((index + 1))
    line=$((line + 1))
    local full_line=$line small_line=
    if [ $pair = 1 ]; then
      line=$((line + 1))
      small_line=$line
    fi
    case $mode in
      copy)
        names=$(wc -l <"$tree/files.txt")
        mkdir -p "$tree/check"
        (cd "${drives[0]#*=}" && env "${drives[@]}" "$reelpack" "$letter:\\SRC\\TENSHOW" "$letter:\\CHECK" /S >"$notes/out.txt")
        small_names=$(grep -c '^Copying ' "$notes/out.txt")
        rm -rf "$tree/check"
        copy_target=$tree/s
        calls=$(cd "${drives[0]#*=}" && count_calls fresh_copy_target "$reelpack" "$letter:\\SRC\\COPYSHOW" "$letter:\\S")
        listing=$(listing_ms "$tree/src")
        ;;
      verify)
        (cd "${drives[0]#*=}" && env "${drives[@]}" "$reelpack" VERIFY "$letter:\\ARCH" /S >"$notes/out.txt")
        grep -q 'This directory is complete.' "$notes/out.txt" || fail "verify mode found $tree incomplete"
        # Every name verify mode checks is one "Verifying" line under /s.
        names=$(grep -c '^Verifying ' "$notes/out.txt")
        calls=$(cd "${drives[0]#*=}" && count_calls nothing "$reelpack" VERIFY "$letter:\\ARCH")
        listing=$(listing_ms "$tree/arch")
        ;;
      create)
        rm -f "$tree/arch/NEWSHOW.SHW"
        (cd "${drives[0]#*=}" && env "${drives[@]}" "$reelpack" CREATE "$letter:\\ARCH" /S >"$notes/out.txt")
        grep -q 'NEWSHOW.SHW created.' "$notes/out.txt" || fail "create mode did not create its show in $tree"
        # Every chart create mode reads is one line of its /s listing.
        names=$(grep -c '^  CHT' "$notes/out.txt")
        rm -f "$tree/arch10/NEWSHOW.SHW"
        (cd "${drives[0]#*=}" && env "${drives[@]}" "$reelpack" CREATE "$letter:\\ARCH10" /S >"$notes/out.txt")
        small_names=$(grep -c '^  CHT' "$notes/out.txt")
        rm -f "$tree/arch10/NEWSHOW.SHW"
        new_show=$tree/arch/NEWSHOW.SHW
        calls=$(cd "${drives[0]#*=}" && count_calls no_new_show "$reelpack" CREATE "$letter:\\ARCH")
        listing=$(listing_ms "$tree/arch")
        ;;
    esac
    local small_median=0 small_fastest=0
    if [ -n "$small_line" ]; then
      small_median=$(field "$lines" "$small_line" median_ms)
      small_fastest=$(field "$lines" "$small_line" min_ms)
    fi
    record "$mode" "$others" reelpack "$(field "$lines" "$full_line" median_ms)" "$(field "$lines" "$full_line" min_ms)" \
      "$(field "$lines" "$full_line" peak_rss_kib)" "$names" $calls "$listing" "$small_median" "$small_names" "$small_fastest"
  done
  for others in "${counts[@]}"; do rm -rf "${work:?}/$mode-$others"; done
}

started=$(date +%s)
# (b) verify mode on 1,000 shows, (c) create mode among 20,000 other files, (d) every mode at
# every size.
read -r -a growth <<<"$sizes"
grow copy "${growth[@]}"
grow verify 0 "${growth[@]}"
grow create 20000 "${growth[@]}"
elapsed=$(($(date +%s) - started))

cpu=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
filesystem=$(stat -f -c %T "$work" 2>/dev/null || echo unknown)
memory=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo 2>/dev/null || true)
bash "$root/bench/report.sh" "$table" "$(nproc)" "${cpu:-unknown}" "$filesystem" "$(uname -sr)" "${memory:-unknown}" \
  "$repeat" "$elapsed" >"$results"
rm -rf "$work"
say "wrote $results"
cat "$results"
