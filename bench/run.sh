#!/usr/bin/env bash
# The benchmark: ReelPack's three modes beside the least their jobs take on this host (the floor
# programs of bench/: for copy mode a plain floor and a safe one, which writes each file whole),
# and copy mode also beside `cp -p` and `rsync -t`, each followed by `sync -f`, on trees made by
# our own fixture writer, with host names in upper case and in lower case, among 100 to 100,000
# other files. Writes bench/RESULTS.md.
#
#   bash bench/run.sh
#
# Each run of ReelPack is made between runs of its peers, in rounds (copy mode: floor, safe floor,
# ReelPack, cp, rsync; verify and create mode: floor, ReelPack, floor; each round starting one
# command further on), and the figures that decide the targets are
# the medians of the per-round ratios: on a machine that other work keeps busy the times of one
# minute and the next differ by a third, while two runs a second apart meet the same machine.
#
# Settings from the environment (all optional):
#   REELPACK_BENCH_BUILD   build directory (default build-bench, Release)
#   REELPACK_BENCH_WORK    scratch directory for the trees (default /tmp/reelpack-bench); removed
#   REELPACK_BENCH_REPEAT  timed rounds per tree (default 7, after one untimed round; create mode,
#                          whose runs take a few milliseconds, makes three times as many)
#   REELPACK_BENCH_SIZES   numbers of other files (default "100 10000 100000")
#   REELPACK_BENCH_CASES   cases of the host names (default "upper lower")
#   REELPACK_BENCH_MODES   the modes to run (default "copy verify create")
#   REELPACK_BENCH_NOTE    a sentence for RESULTS.md on what else the machine was doing
#   REELPACK_BENCH_VARIANTS other builds of ReelPack to run in the same rounds, right after it, as
#                          NAME=PROGRAM words (bench/variants.sh makes them): each is reported
#                          by its per-round ratio to ReelPack
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${REELPACK_BENCH_BUILD:-$root/build-bench}
work=${REELPACK_BENCH_WORK:-/tmp/reelpack-bench}
repeat=${REELPACK_BENCH_REPEAT:-7}
sizes=${REELPACK_BENCH_SIZES:-"100 10000 100000"}
cases=${REELPACK_BENCH_CASES:-"upper lower"}
modes=${REELPACK_BENCH_MODES:-"copy verify create"}
results=$root/bench/RESULTS.md
variant_names=()
variant_programs=()
for word in ${REELPACK_BENCH_VARIANTS:-}; do
  variant_names+=("${word%%=*}")
  variant_programs+=("${word#*=}")
done

say() { printf '[%4d s] %s\n' "$SECONDS" "$*" >&2; }
fail() {
  say "benchmark failed: $*"
  exit 1
}

# strace counts the system calls; rsync is a peer. They are what the benchmark needs beyond the build.
for tool in strace rsync; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    say "installing $tool"
    apt-get install -y "$tool" >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y "$tool" >/dev/null; }
  fi
done

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
say "building in $build"
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DREELPACK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target reelpack reelpack_bench_trees \
  reelpack_bench_measure reelpack_copy_floor reelpack_verify_floor reelpack_create_floor >/dev/null

reelpack=$build/reelpack
trees=$build/reelpack_bench_trees
measure=$build/reelpack_bench_measure
rm -rf "$work"
mkdir -p "$work/notes"
# What the benchmark writes for itself goes to notes/, outside every drive, so that no run meets a
# directory the benchmark just changed.
notes=$work/notes
samples=$notes/samples.tsv
calls=$notes/calls.tsv
load=$notes/load.tsv
: >"$samples"
: >"$calls"
: >"$load"

# The processors' time as /proc/stat counts it since boot: "BUSY TOTAL", in ticks of all of them
# (user to steal; the guest fields after them are counted in user time already).
cpu_ticks() { awk '$1 == "cpu" { total = 0; for (i = 2; i <= 9; i++) total += $i; print total - $5 - $6, total; exit }' /proc/stat; }
# The share of all processors that was busy between two readings of cpu_ticks, in per cent.
busy_share() {
  local before=($1) after=($2)
  awk -v busy=$((after[0] - before[0])) -v total=$((after[1] - before[1])) \
    'BEGIN { printf "%.0f", (total > 0 ? 100 * busy / total : 0) }'
}
load_average() { cut -d' ' -f1 /proc/loadavg; }

# The show's files: their host names, for cp, and their DOS names, for the floor.
host_names=()
dos_names=()

# Checks that TARGET holds a copy of every file of the show and nothing else: the same bytes and
# the source's modification time, to the nanosecond, under the names given after it.
check_copy() {
  local source=$1 target=$2 label=$3
  shift 3
  local names=("$@")
  [ "$(find "$target" -mindepth 1 | wc -l)" -eq ${#names[@]} ] || fail "$label left other than ${#names[@]} files in $target"
  [ "$(cd "$source" && cat -- "${host_names[@]}" | md5sum)" = "$(cd "$target" && cat -- "${names[@]}" | md5sum)" ] ||
    fail "$label copied other bytes"
  [ "$(cd "$source" && stat -c '%s %.9Y' -- "${host_names[@]}")" = "$(cd "$target" && stat -c '%s %.9Y' -- "${names[@]}")" ] ||
    fail "$label copied other sizes or times"
}

# System calls of one run of a command, standing in DIRECTORY with drive C: on TREE, after PREPARE:
# "TOTAL GETDENTS64 LISTINGS". A listing is one reading of a directory to its end (a getdents64
# that returns 0). strace follows only getdents64 for them, in the kernel's filter, so that run
# costs nearly nothing; the total comes from a run under `strace -c -f` that stops at every call,
# which takes seconds for a run of 200,000 calls, and is left out (as "-") when COUNTING is
# "listings" rather than "all".
count_calls() {
  local counting=$1 directory=$2 tree=$3 prepare=$4
  shift 4
  local total=-
  if [ "$counting" = all ]; then
    "$prepare"
    (cd "$directory" && strace -f -c -o "$notes/strace-count" -E "REELPACK_DRIVE_C=$tree" -- "$@" >/dev/null)
    total=$(awk '$NF == "total" { print $4 }' "$notes/strace-count")
  fi
  "$prepare"
  (cd "$directory" && strace -f --seccomp-bpf -e trace=getdents64 -o "$notes/strace-listings" \
    -E "REELPACK_DRIVE_C=$tree" -- "$@" >/dev/null)
  local getdents listings
  getdents=$(grep -c 'getdents64(' "$notes/strace-listings" || true)
  listings=$(grep -c ' = 0$' "$notes/strace-listings" || true)
  echo "${total:--} ${getdents:-0} ${listings:-0}"
}

nothing() { :; }
counted_target=
fresh_counted_target() {
  rm -rf "$counted_target"
  mkdir -p "$counted_target"
}
new_show=
no_new_show() { rm -f "$new_show"; }

peer_copy='for last; do :; done; cp -p "$@" && sync -f "$last"'
peer_rsync='for last; do :; done; rsync -t "$@" && sync -f "$last"'

# The variants' commands for one mode, each followed by --then, and their labels.
variant_commands() {
  local i
  for i in "${!variant_names[@]}"; do printf '%s\0' "${variant_programs[$i]}" "$@" --then; done
}

# One tree: MODE over host names in CASE among OTHERS other files. Checks what each command does,
# times the rounds, counts the system calls, and appends to the notes.
bench_tree() {
  local mode=$1 case=$2 others=$3
  local tree=$work/$mode-$case-$others
  say "$mode mode, $case-case names, $others other files"
  "$trees" "$mode" "$tree" "$others" "$case"
  local directory floor labels options=() commands=() rounds=$repeat floor_read=
  case $mode in
    copy)
      directory=$tree/src
      mapfile -t host_names <"$tree/files.txt"
      dos_names=("${host_names[@]^^}")
      floor=("$build/reelpack_copy_floor" . '../d{run}' "${dos_names[@]}")
      mapfile -d '' -t variants < <(variant_commands COPYSHOW 'C:\D{run}')
      commands=("${floor[@]}" --then "$build/reelpack_copy_floor" --unnamed . '../d{run}' "${dos_names[@]}" --then
        "$reelpack" COPYSHOW 'C:\D{run}' --then "${variants[@]}" sh -c "$peer_copy" sh "${host_names[@]}" '../d{run}/'
        --then sh -c "$peer_rsync" sh "${host_names[@]}" '../d{run}/')
      labels=(floor safe reelpack "${variant_names[@]}" cp rsync)
      options=(--fresh-dir "$tree/d{run}" --settle-ms 100)
      # Each command once into a directory of its own, and every copy checked.
      mkdir -p "$tree/dfloor" "$tree/dsafe" "$tree/dreel" "$tree/dcp" "$tree/drsync"
      (cd "$directory" && "$build/reelpack_copy_floor" . ../dfloor "${dos_names[@]}" >"$notes/out.txt") ||
        fail "the copy floor failed"
      (cd "$directory" && "$build/reelpack_copy_floor" --unnamed . ../dsafe "${dos_names[@]}" >"$notes/out.txt") ||
        fail "the safe copy floor failed"
      (cd "$directory" && REELPACK_DRIVE_C=$tree "$reelpack" COPYSHOW 'C:\DREEL' >"$notes/out.txt")
      grep -q '^This slide show was copied:' "$notes/out.txt" || fail "copy mode did not copy the show"
      (cd "$directory" && sh -c "$peer_copy" sh "${host_names[@]}" ../dcp/) || fail "cp -p failed"
      (cd "$directory" && sh -c "$peer_rsync" sh "${host_names[@]}" ../drsync/) || fail "rsync -t failed"
      check_copy "$directory" "$tree/dfloor" "the copy floor" "${dos_names[@]}"
      check_copy "$directory" "$tree/dsafe" "the safe copy floor" "${dos_names[@]}"
      check_copy "$directory" "$tree/dreel" "copy mode" "${dos_names[@]}"
      check_copy "$directory" "$tree/dcp" "cp -p" "${host_names[@]}"
      check_copy "$directory" "$tree/drsync" "rsync -t" "${host_names[@]}"
      rm -rf "$tree/dfloor" "$tree/dsafe" "$tree/dreel" "$tree/dcp" "$tree/drsync"
      ;;
    verify)
      directory=$tree/arch
      floor=("$build/reelpack_verify_floor" .)
      mapfile -d '' -t variants < <(variant_commands VERIFY 'C:\ARCH')
      commands=("${floor[@]}" --then "$reelpack" VERIFY 'C:\ARCH' --then "${variants[@]}" "${floor[@]}")
      labels=(floor reelpack "${variant_names[@]}" floor)
      options=(--settle-ms 50)
      (cd "$directory" && REELPACK_DRIVE_C=$tree "$reelpack" VERIFY 'C:\ARCH' >"$notes/out.txt")
      grep -q '^This directory is complete.' "$notes/out.txt" || fail "verify mode found $tree incomplete"
      (cd "$directory" && "${floor[@]}" >"$notes/out.txt") || fail "the verify floor failed"
      # 1,000 shows and the 90 charts they name.
      grep -q '^read=1090 ' "$notes/out.txt" || fail "the verify floor read $(cat "$notes/out.txt")"
      floor_read=1090
      ;;
    create)
      directory=$tree/arch
      floor=("$build/reelpack_create_floor" .)
      mapfile -d '' -t variants < <(variant_commands CREATE 'C:\ARCH')
      commands=("${floor[@]}" --then "$reelpack" CREATE 'C:\ARCH' --then "${variants[@]}" "${floor[@]}")
      labels=(floor reelpack "${variant_names[@]}" floor)
      options=(--remove "$directory/NEWSHOW.SHW" --settle-ms 50)
      rounds=$((repeat * 3))
      (cd "$directory" && REELPACK_DRIVE_C=$tree "$reelpack" CREATE 'C:\ARCH' >"$notes/out.txt")
      grep -q 'NEWSHOW.SHW created.' "$notes/out.txt" || fail "create mode did not create its show in $tree"
      rm -f "$directory/NEWSHOW.SHW"
      (cd "$directory" && "${floor[@]}" >"$notes/out.txt") || fail "the create floor failed"
      grep -q '^read=90 .* wrote=8192$' "$notes/out.txt" || fail "the create floor did $(cat "$notes/out.txt")"
      [ "$(stat -c %s "$directory/NEWSHOW.SHW")" -eq 8192 ] || fail "the create floor wrote no 8 KiB show"
      floor_read=90
      rm -f "$directory/NEWSHOW.SHW"
      ;;
  esac

  local before after
  before=$(cpu_ticks)
  say "  timing $rounds rounds"
  "$measure" --repeat "$rounds" --warmup --rotate --chdir "$directory" --env "REELPACK_DRIVE_C=$tree" \
    --output "$notes/out.txt" --samples "$notes/rounds.tsv" "${options[@]}" -- "${commands[@]}" >/dev/null
  after=$(cpu_ticks)
  printf '%s\t%s\t%s\t%s\t%s\n' "$mode" "$case" "$others" "$(busy_share "$before" "$after")" "$(load_average)" >>"$load"
  awk -F'\t' -v OFS='\t' -v mode="$mode" -v case="$case" -v others="$others" -v labels="${labels[*]}" \
    'BEGIN { split(labels, label, " ") } { print mode, case, others, $1, label[$2], $3, $4 }' \
    "$notes/rounds.tsv" >>"$samples"

  say "  counting system calls"
  # System calls of ReelPack and of each peer. Files: for copy mode the files each copied, for
  # the others the files the floor read.
  local counted files
  case $mode in
    copy)
      counted_target=$tree/s
      for label in floor safe reelpack cp rsync; do
        case $label in
          floor) counted=$(count_calls all "$directory" "$tree" fresh_counted_target "$build/reelpack_copy_floor" . ../s "${dos_names[@]}") ;;
          safe) counted=$(count_calls all "$directory" "$tree" fresh_counted_target "$build/reelpack_copy_floor" --unnamed . ../s "${dos_names[@]}") ;;
          reelpack) counted=$(count_calls all "$directory" "$tree" fresh_counted_target "$reelpack" COPYSHOW 'C:\S') ;;
          cp) counted=$(count_calls all "$directory" "$tree" fresh_counted_target sh -c "$peer_copy" sh "${host_names[@]}" ../s/) ;;
          rsync) counted=$(count_calls all "$directory" "$tree" fresh_counted_target sh -c "$peer_rsync" sh "${host_names[@]}" ../s/) ;;
        esac
        files=$(find "$counted_target" -mindepth 1 | wc -l)
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$mode" "$case" "$others" "$label" "${counted// /$'\t'}" "$files" >>"$calls"
      done
      rm -rf "$counted_target"
      ;;
    verify | create)
      local prepare=nothing
      new_show=$directory/NEWSHOW.SHW
      [ "$mode" = create ] && prepare=no_new_show
      files=$floor_read
      counted=$(count_calls all "$directory" "$tree" "$prepare" "${floor[@]}")
      printf '%s\t%s\t%s\tfloor\t%s\t%s\n' "$mode" "$case" "$others" "${counted// /$'\t'}" "$files" >>"$calls"
      # Verify mode's 60,030 look-ups are counted in full on the smallest trees only: under strace
      # a run takes many seconds, and the listings, counted on every tree, show what the other
      # files add.
      local counting=all
      [ "$mode" = verify ] && [ "$others" != "${size_list[0]}" ] && counting=listings
      counted=$(count_calls "$counting" "$directory" "$tree" "$prepare" "$reelpack" "${mode^^}" 'C:\ARCH')
      printf '%s\t%s\t%s\treelpack\t%s\t%s\n' "$mode" "$case" "$others" "${counted// /$'\t'}" "$files" >>"$calls"
      "$prepare"
      ;;
  esac
  rm -rf "$tree"
}

started=$(date +%s)
ticks_before=$(cpu_ticks)
load_before=$(load_average)
read -r -a size_list <<<"$sizes"
read -r -a case_list <<<"$cases"
for mode in $modes; do
  for others in "${size_list[@]}"; do
    for case in "${case_list[@]}"; do bench_tree "$mode" "$case" "$others"; done
  done
done
elapsed=$(($(date +%s) - started))

{
  echo "program=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)"
  echo "nproc=$(nproc)"
  echo "cpu=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || echo unknown)"
  echo "memory=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo 2>/dev/null || echo unknown)"
  echo "kernel=$(uname -sr)"
  filesystem=$(findmnt -n -o FSTYPE --target "$work" 2>/dev/null || stat -f -c %T "$work")
  # Online discard makes every freed block cost a command to the disk, which shows in removals.
  findmnt -n -o OPTIONS --target "$work" 2>/dev/null | grep -qw discard && filesystem="$filesystem, mounted with discard"
  echo "filesystem=$filesystem"
  echo "repeat=$repeat"
  echo "seconds=$elapsed"
  echo "busy=$(busy_share "$ticks_before" "$(cpu_ticks)")"
  echo "load_before=$load_before"
  echo "load_after=$(load_average)"
  echo "note=${REELPACK_BENCH_NOTE:-}"
  echo "variants=${variant_names[*]}"
} >"$notes/machine.txt"
bash "$root/bench/report.sh" "$notes" >"$results"
rm -rf "$work"
say "wrote $results"
cat "$results"
