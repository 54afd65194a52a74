#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz) and runs each one for the given number of
# seconds (default 60) on a scratch corpus seeded by the fixture writer. Fails on any finding: the
# crashing input is left in build-fuzz/fuzz/findings/.
#
#   bash scripts/fuzz.sh 12          every target for about 12 seconds
#   FUZZ_CORPUS=fuzz/corpus-work bash scripts/fuzz.sh 600
#                                    grow a lasting corpus (fuzz/corpus-work/ is not in git)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
jobs=$(nproc 2>/dev/null || echo 2)

# clang and its libFuzzer runtime, where they are missing (Debian's clang 14).
find_fuzzer_runtime() {
  local resource
  resource=$(clang++ -print-resource-dir 2>/dev/null) || return 1
  [ -f "$resource/lib/linux/libclang_rt.fuzzer-x86_64.a" ] || ls "$resource"/lib/*/libclang_rt.fuzzer* >/dev/null 2>&1
}
if ! command -v clang++ >/dev/null 2>&1 || ! find_fuzzer_runtime; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq clang libclang-rt-14-dev || apt-get install -y -qq clang
fi
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
# The FAT image seeds are made by mkfs.fat and mtools.
PATH="$PATH:/usr/sbin:/sbin" command -v mkfs.fat >/dev/null 2>&1 || need+=(dosfstools)
command -v mcopy >/dev/null 2>&1 || need+=(mtools)
if [ "${#need[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DREELPACK_FUZZ=ON -DREELPACK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target reelpack_fuzz

bin="$build/fuzz"
seeds="$bin/seeds"
rm -rf "$seeds"
"$bin/reelpack_fuzz_seeds" "$seeds"
"$bin/reelpack_fat_seeds" "$seeds"
findings="$bin/findings"
mkdir -p "$findings"

status=0
for target in record_reader show_loader mode_run fat_image; do
  corpus="${FUZZ_CORPUS:-$bin/corpus}/$target"
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  # The seeds are read but never written; new inputs go into the corpus directory.
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/$target-" "$corpus" "$seeds/$target" 2>"$bin/$target.log"; then
    echo "fuzz_$target: FINDING (see $bin/$target.log and $findings/)"
    tail -n 40 "$bin/$target.log"
    status=1
  else
    grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units|stat::average_exec_per_sec' "$bin/$target.log" || true
  fi
done
exit "$status"
