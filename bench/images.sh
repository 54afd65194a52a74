#!/usr/bin/env bash
# Image drives against mtools: the benchmark's show (90 charts with six linked files each) copied
# off a 32 MB FAT16 image onto a directory and from a directory onto an empty 32 MB FAT16 image,
# by ReelPack and by mcopy moving the same files; then the same for a show of a floppy's size on
# a 1.44 MB FAT12 image. Writes bench/IMAGES.md.
#
#   bash bench/images.sh
#
# Settings from the environment (all optional):
#   REELPACK_BENCH_BUILD   build directory (default build-bench, Release)
#   REELPACK_BENCH_WORK    scratch directory (default /tmp/reelpack-images); removed
#   REELPACK_BENCH_REPEAT  timed runs per case (default 9, after one untimed run)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${REELPACK_BENCH_BUILD:-$root/build-bench}
work=${REELPACK_BENCH_WORK:-/tmp/reelpack-images}
repeat=${REELPACK_BENCH_REPEAT:-9}
results=$root/bench/IMAGES.md
export PATH="$PATH:/usr/sbin:/sbin"
# mtools checks that a volume's geometry fits a real drive; an image has none.
export MTOOLS_SKIP_CHECK=1

say() { printf '%s\n' "$*" >&2; }
fail() {
  say "benchmark failed: $*"
  exit 1
}

need=()
command -v mkfs.fat >/dev/null 2>&1 || need+=(dosfstools)
command -v mcopy >/dev/null 2>&1 || need+=(mtools)
if [ "${#need[@]}" -gt 0 ]; then
  say "installing ${need[*]}"
  apt-get install -y "${need[@]}" >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y "${need[@]}" >/dev/null; }
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
say "building in $build"
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DREELPACK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target reelpack reelpack_bench_trees reelpack_bench_measure >/dev/null
reelpack=$build/reelpack
measure=$build/reelpack_bench_measure

rm -rf "$work"
mkdir -p "$work"
started=$(date +%s)

# The show as a DOS disk holds it: every name in upper case, 8.3 alone.
say "writing the show"
"$build/reelpack_bench_trees" copy "$work/tree" 0
mkdir -p "$work/SHOW"
while read -r name; do cp -p "$work/tree/src/$name" "$work/SHOW/${name^^}"; done <"$work/tree/files.txt"
rm -rf "$work/tree"

# A floppy's show: the first charts, with their linked files, that fit on a 1.44 MB floppy, and
# a show of them made by create mode.
mkdir -p "$work/FLOPPY"
total=0
for chart in $(seq 1 90); do
  number=$(printf '%03d' "$chart")
  files=("$work/SHOW/CHT$number.CHT" "$work/SHOW/C${number}L"*)
  size=$(cat "${files[@]}" | wc -c)
  [ $((total + size)) -gt 1200000 ] && break
  total=$((total + size))
  cp -p "${files[@]}" "$work/FLOPPY/"
done
(cd "$work" && REELPACK_DRIVE_C="$work" "$reelpack" CREATE 'C:\FLOPPY' >/dev/null)
[ -f "$work/FLOPPY/NEWSHOW.SHW" ] || fail "create mode made no floppy show"

# Every file of a show directory, for mcopy, in the order ReelPack copies them.
names_of() { (cd "$1" && ls); }
show_files=$(names_of "$work/SHOW" | wc -l)
floppy_files=$(names_of "$work/FLOPPY" | wc -l)
floppy_bytes=$total

# mkfs.fat's images: KIND is 16 (32 MB, the show in a subdirectory, since a FAT16 root holds 512
# entries) or 12 (a 1.44 MB floppy, the show in its root).
make_image() {
  local kind=$1 path=$2
  rm -f "$path"
  if [ "$kind" = 16 ]; then
    mkfs.fat -C -F 16 "$path" 32768 >/dev/null
    mmd -i "$path" ::SHOW
  else
    mkfs.fat -C -F 12 "$path" 1440 >/dev/null
  fi
}
# Where the show lies on an image of the kind, for mtools and for ReelPack.
on_image() { [ "$1" = 16 ] && echo "::SHOW/" || echo "::"; }
dos_dir() { [ "$1" = 16 ] && echo 'A:\SHOW' || echo 'A:\'; }

# Checks what a run left on an image: fsck.fat finds nothing, and every file reads back as it was.
check_image() {
  local kind=$1 image=$2 source=$3
  fsck.fat -n "$image" >"$work/fsck.txt" || fail "fsck.fat found faults in $image: $(cat "$work/fsck.txt")"
  rm -rf "$work/back"
  mkdir "$work/back"
  mcopy -n -i "$image" "$(on_image "$kind")*" "$work/back/" 2>/dev/null
  for name in $(names_of "$source"); do
    cmp -s "$source/$name" "$work/back/$name" || fail "$name on $image differs from its source"
  done
  rm -rf "$work/back"
}
check_directory() {
  local source=$1 target=$2
  for name in $(names_of "$source"); do
    cmp -s "$source/$name" "$target/$name" || fail "$name in $target differs from its source"
  done
}

rows=()
# One case: ReelPack and mcopy in turns, medians over the runs. Prints nothing; adds a row.
time_case() {
  local label=$1
  shift
  local lines
  lines=$("$measure" --repeat "$repeat" --warmup "$@")
  local ours theirs ours_fast theirs_fast
  ours=$(sed -n '1s/.*median_ms=\([0-9.]*\).*/\1/p' <<<"$lines")
  theirs=$(sed -n '2s/.*median_ms=\([0-9.]*\).*/\1/p' <<<"$lines")
  ours_fast=$(sed -n '1s/.*min_ms=\([0-9.]*\).*/\1/p' <<<"$lines")
  theirs_fast=$(sed -n '2s/.*min_ms=\([0-9.]*\).*/\1/p' <<<"$lines")
  last_ours=$ours last_theirs=$theirs
  rows+=("$(awk -v l="$label" -v a="$ours" -v b="$theirs" -v c="$ours_fast" -v d="$theirs_fast" \
    'BEGIN { printf "| %s | %.1f | %.1f | %.2f | %.1f | %.1f |", l, a, b, a / b, c, d }')")
}

# Off an image onto a directory: the image is only read, so one serves every run; each run writes
# into a fresh directory. mcopy's copies are put on the disk too (sync -f), as ReelPack's are
# before it reports them.
copy_off() {
  local kind=$1 source=$2 show=$3 label=$4
  local image=$work/source$kind.img
  make_image "$kind" "$image"
  (cd "$source" && mcopy -m -i "$image" * "$(on_image "$kind")")
  local dos
  dos=$(dos_dir "$kind")
  dos=${dos%\\}
  mkdir -p "$work/check"
  (cd "$work" && REELPACK_DRIVE_A="$image" REELPACK_DRIVE_C="$work" "$reelpack" "$dos\\$show" 'C:\CHECK' >"$work/out.txt")
  grep -q 'This slide show was copied:' "$work/out.txt" || fail "the copy off $image did not copy the show"
  check_directory "$source" "$work/check"
  rm -rf "$work/check"
  local wanted=()
  for name in $(names_of "$source"); do wanted+=("$(on_image "$kind")$name"); done
  say "timing: $label"
  time_case "$label" --chdir "$work" --env "REELPACK_DRIVE_A=$image" --env "REELPACK_DRIVE_C=$work" \
    --fresh-dir "$work/o{run}" -- "$reelpack" "$dos\\$show" 'C:\O{run}' \
    --then sh -c 'image=$0 target=$1 && shift && mcopy -m -n -i "$image" "$@" "$target/" && sync -f "$target"' \
    "$image" "$work/o{run}" "${wanted[@]}"
}

# From a directory onto an empty image: every run writes an image of its own, made beforehand.
copy_onto() {
  local kind=$1 source=$2 show=$3 label=$4
  local runs=$((2 * (repeat + 1)))
  for run in $(seq 0 $((runs - 1))); do make_image "$kind" "$work/target$run.img"; done
  make_image "$kind" "$work/check.img"
  local dos
  dos=$(dos_dir "$kind")
  local folder
  folder=$(basename "$source")
  (cd "$work" && REELPACK_DRIVE_A="$work/check.img" REELPACK_DRIVE_C="$work" "$reelpack" "C:\\$folder\\$show" "$dos" >"$work/out.txt")
  grep -q 'This slide show was copied:' "$work/out.txt" || fail "the copy onto an image did not copy the show"
  check_image "$kind" "$work/check.img" "$source"
  say "timing: $label"
  time_case "$label" --chdir "$work" --env "REELPACK_DRIVE_C=$work" \
    -- env "REELPACK_DRIVE_A=$work/target{run}.img" "$reelpack" "C:\\$folder\\$show" "$dos" \
    --then sh -c 'cd "$1" && mcopy -m -i "$0" * "$2" && sync -f "$0"' "$work/target{run}.img" "$source" "$(on_image "$kind")"
  check_image "$kind" "$work/target$((runs - 2)).img" "$source"
  check_image "$kind" "$work/target$((runs - 1)).img" "$source"
  rm -f "$work"/target*.img "$work/check.img"
}

# The same show from the first image onto empty ones: ReelPack alone, since mcopy takes one image
# at a time. What it costs beside the copy from a directory tells the host directory's share.
copy_between() {
  local runs=$((repeat + 1))
  for run in $(seq 0 $((runs - 1))); do make_image 16 "$work/target$run.img"; done
  say "timing: from one image onto another"
  local lines
  lines=$("$measure" --repeat "$repeat" --warmup --chdir "$work" --env "REELPACK_DRIVE_B=$work/source16.img" \
    -- env "REELPACK_DRIVE_A=$work/target{run}.img" "$reelpack" 'B:\SHOW\COPYSHOW' 'A:\SHOW')
  between=$(sed -n '1s/.*median_ms=\([0-9.]*\).*/\1/p' <<<"$lines" | xargs printf '%.1f')
  between_fast=$(sed -n '1s/.*min_ms=\([0-9.]*\).*/\1/p' <<<"$lines" | xargs printf '%.1f')
  check_image 16 "$work/target$((runs - 1)).img" "$work/SHOW"
  rm -f "$work"/target*.img
}

# System calls of one copy onto an empty image, "total stat-calls", by strace -c -f.
calls_of() {
  strace -f -c -o "$work/strace.txt" "$@" >/dev/null
  awk '$NF == "total" { total = $4 } $NF == "newfstatat" || $NF == "fstat" || $NF == "statx" { stats += $4 }
       END { print total + 0, stats + 0 }' "$work/strace.txt"
}

copy_off 16 "$work/SHOW" COPYSHOW "off a 32 MB FAT16 image onto a directory"
copy_onto 16 "$work/SHOW" COPYSHOW "from a directory onto an empty 32 MB FAT16 image"
onto_ours=$(printf '%.1f' "$last_ours") onto_mcopy=$last_theirs
copy_between
ours_calls="" theirs_calls=""
if command -v strace >/dev/null 2>&1; then
  make_image 16 "$work/counted.img"
  read -r ours_calls ours_stats < <(cd "$work" && calls_of env REELPACK_DRIVE_A="$work/counted.img" REELPACK_DRIVE_C="$work" \
    "$reelpack" 'C:\SHOW\COPYSHOW' 'A:\SHOW')
  make_image 16 "$work/counted.img"
  read -r theirs_calls theirs_stats < <(cd "$work/SHOW" && calls_of sh -c 'mcopy -m -i "$0" * ::SHOW/ && sync -f "$0"' "$work/counted.img")
  rm -f "$work/counted.img"
fi
copy_off 12 "$work/FLOPPY" NEWSHOW "off a 1.44 MB FAT12 floppy image onto a directory"
copy_onto 12 "$work/FLOPPY" NEWSHOW "from a directory onto an empty 1.44 MB floppy image"
elapsed=$(($(date +%s) - started))

cpu=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
filesystem=$(stat -f -c %T "$work" 2>/dev/null || echo unknown)
mtools_version=$(mcopy --version 2>/dev/null | head -1 || true)
show_bytes=$(cat "$work"/SHOW/* | wc -c)
{
  cat <<HEAD
# Image drives against mtools

Made by \`bash bench/images.sh\` on $(date -u +%Y-%m-%d): $(nproc) processors (${cpu:-unknown}),
$(uname -sr), the images and directories on $filesystem, ${mtools_version:-mtools}. Each figure is
the median (and the fastest) of $repeat runs after one untimed run, ReelPack and mcopy in turns,
with everything written back to disk before each run; the whole benchmark took $elapsed s.

The show is the benchmark's (\`reelpack_bench_trees\`): 90 chart slides, each chart linking six
files of its own, $show_files files and $((show_bytes / 1024)) KiB in all, under 8.3 names in upper
case as a DOS disk holds them; on the 32 MB FAT16 image it stands in a subdirectory, since the
root of FAT16 holds 512 entries. The floppy's show is the first charts of it with their linked
files, as many as fit in 1.2 MB ($floppy_files files, $((floppy_bytes / 1024)) KiB), and a show of
them made by create mode, in the root of a 1.44 MB FAT12 image.

ReelPack copies the show by its DOS form (\`reelpack A:\\SHOW\\COPYSHOW C:\\O\`, with
\`REELPACK_DRIVE_A\` on the image); mcopy moves the same files in one run (\`mcopy -m\`), followed by
\`sync -f\`, since ReelPack has its copies on the disk before it reports them. ReelPack reads
each chart to find its linked files, looks every name up as DOS does, and writes every file whole
(data, then its FAT chain, then its entry, the steps of many files gathered into a few writes of
the image in that order); mcopy does none of that. Every result is checked: fsck.fat -n finds
nothing and every file reads back as its source.

| copy | ReelPack ms | mcopy ms | ratio | ReelPack fastest | mcopy fastest |
|---|---:|---:|---:|---:|---:|
HEAD
  printf '%s\n' "${rows[@]}"
  cat <<TAIL

The show from the first image onto an empty one, by ReelPack alone (\`mcopy -i\` takes one
image): $between ms (fastest $between_fast ms), $(awk -v a="$between" -v b="$onto_mcopy" 'BEGIN { printf "%.2f", a / b }') times what mcopy takes from the directory
onto an image. The same copy from the directory takes ReelPack $onto_ours ms: what it costs beyond
the copy between images is the host directory's share, where every name is looked up as DOS looks
it up, without regard to case, and every file is opened, checked and read in DOS's small
transfers.
TAIL
  if [ -n "$ours_calls" ]; then
    cat <<CALLS
Counted by \`strace -c -f\` for one copy from the directory onto an empty image: ReelPack
$ours_calls system calls, $ours_stats of them stat calls; mcopy with \`sync -f\` $theirs_calls, $theirs_stats of them stat calls.
CALLS
  fi
} >"$results"
rm -rf "$work"
say "wrote $results"
cat "$results"
