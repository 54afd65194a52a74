#!/usr/bin/env bash
# Measures what each cache, memo and pool of the host directory disk earns: builds ReelPack once
# without each piece (bench/variants/NAME.patch, applied to the commit at hand), and once as it
# stood at an earlier commit, then runs the whole benchmark with those builds in the same rounds,
# right after ReelPack itself (bench/run.sh, REELPACK_BENCH_VARIANTS). The figures land in
# bench/RESULTS.md, under "Builds without a piece".
#
#   bash bench/variants.sh [BEFORE-COMMIT] [NAME...]
#
# BEFORE-COMMIT (default: none) is built as the variant "before"; NAMEs default to every patch in
# bench/variants. REELPACK_VARIANTS_STEP=build only builds them, =run only runs the builds made
# before (so that the building is not done on the machine while it is measured), default both. REELPACK_BENCH_REPEAT defaults to 21 here: a piece goes when it moves no target
# figure by 3 % or more and by more than the interquartile range of its per-round ratios, which
# takes many rounds to tell.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
before=${1:-}
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for patch in bench/variants/*.patch; do names+=("$(basename "$patch" .patch)"); done
fi
work=${REELPACK_VARIANTS_WORK:-$root/build-variants}
mkdir -p "$work"
say() { printf '[variants] %s\n' "$*" >&2; }

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
# One variant: a detached work tree at COMMIT with PATCH applied (if any), built in Release.
build_variant() {
  local name=$1 commit=$2 patch=${3:-}
  local tree=$work/$name-src
  rm -rf "$tree"
  git worktree prune
  git worktree add -q --detach "$tree" "$commit"
  if [ -n "$patch" ]; then git -C "$tree" apply "$root/$patch"; fi
  say "building $name"
  cmake -S "$tree" -B "$work/$name" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DREELPACK_TESTS=OFF >/dev/null
  cmake --build "$work/$name" -j "$(nproc 2>/dev/null || echo 2)" --target reelpack >/dev/null
  git worktree remove --force "$tree"
}

step=${REELPACK_VARIANTS_STEP:-both}
variants=()
if [ -n "$before" ]; then
  [ "$step" = run ] || build_variant before "$before"
  variants+=("before=$work/before/reelpack")
fi
for name in "${names[@]}"; do
  [ "$step" = run ] || build_variant "$name" HEAD "bench/variants/$name.patch"
  variants+=("$name=$work/$name/reelpack")
done
[ "$step" = build ] && exit 0
REELPACK_BENCH_REPEAT=${REELPACK_BENCH_REPEAT:-21} REELPACK_BENCH_VARIANTS="${variants[*]}" bash bench/run.sh
