#!/usr/bin/env bash
# Lays out every C++ file that git tracks as .clang-format says.
#
#   bash scripts/format.sh           formats the files in place
#   bash scripts/format.sh --check   changes nothing; lists each file that is not laid out so and
#                                    fails when there is one
#
# The layout is clang-format 14's (Debian's), since another version lays out the same options a
# little differently; installs it where it is missing (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=format
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *)
    echo "usage: bash scripts/format.sh [--check]" >&2
    exit 2
    ;;
esac

source scripts/needs.sh
if ! command -v clang-format-14 >/dev/null 2>&1 && ! command -v clang-format >/dev/null 2>&1; then
  need_command clang-format clang-format
  install_needed
fi
formatter=$(command -v clang-format-14 || command -v clang-format)
case "$("$formatter" --version)" in
  *"version 14."*) ;;
  *) echo "format.sh: $("$formatter" --version) is not clang-format 14; its layout may differ" >&2 ;;
esac

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ "$mode" = format ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -n 16 -P "$(nproc 2>/dev/null || echo 2)" "$formatter" -i --style=file
  exit 0
fi

unformatted=()
for file in "${files[@]}"; do
  "$formatter" --style=file "$file" | cmp -s - "$file" || unformatted+=("$file")
done
if [ "${#unformatted[@]}" -gt 0 ]; then
  echo "format.sh: ${#unformatted[@]} file(s) not laid out as .clang-format says (bash scripts/format.sh lays them out):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format.sh: all ${#files[@]} files laid out as .clang-format says"
