#!/usr/bin/env bash
# Builds the Debian package from a Release build of its own, installs it with dpkg, runs the
# installed program from PATH on a copy of the bundled samples, checks that the manual page
# renders and lints without warnings, and removes the package again. Any problem fails the check.
#
# Runs as root (dpkg -i and -r), as CI does on a fresh Debian machine; installs the tools it
# uses where they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build_dir="$source_dir/build-package"
jobs=$(nproc 2>/dev/null || echo 2)

fail() {
  echo "package-check: $*" >&2
  exit 1
}
step() { echo "== package-check: $*"; }

[ "$(id -u)" -eq 0 ] || fail "must run as root: it installs and removes the package with dpkg"

# A reelpack that is already installed belongs to someone; this check does not replace it.
if dpkg-query -W -f='${Status}' reelpack 2>/dev/null | grep -q 'install ok installed'; then
  fail "a reelpack package is already installed; remove it first (dpkg -r reelpack)"
fi

step "tools"
need=()
{ command -v dpkg-deb && command -v dpkg-shlibdeps; } >/dev/null 2>&1 || need+=(dpkg-dev)
command -v file >/dev/null 2>&1 || need+=(file)
command -v man >/dev/null 2>&1 || need+=(man-db)
# man-db brings groff; mandoc is the linter of choice when neither is there.
if ! command -v mandoc >/dev/null 2>&1 && ! command -v groff >/dev/null 2>&1; then need+=(mandoc); fi
if [ "${#need[@]}" -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

step "build (Release) in $build_dir"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
# A fresh directory, so that tools found or missed by an earlier configure cannot linger.
rm -rf "$build_dir"
cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DREELPACK_WERROR=ON \
  -DREELPACK_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$jobs" >/dev/null

step "cpack -G DEB"
(cd "$build_dir" && cpack -G DEB >/dev/null)
debs=("$build_dir"/reelpack_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one reelpack_*.deb in $build_dir"
deb=${debs[0]}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build_dir/CMakeCache.txt"
basename "$deb"

step "package fields and contents"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = reelpack ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is $version"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for library in libc6 libstdc++6; do
  tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }' | grep -qxF "$library" ||
    fail "Depends '$depends' lacks $library"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/reelpack ./usr/share/man/man1/reelpack.1.gz \
  ./usr/share/reelpack/samples/ARCHIVE/QUARTER.SHW ./usr/share/reelpack/samples/ARCHIVE/BUDGET.SHW; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done

scratch=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then dpkg -r reelpack >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

step "manual page"
dpkg-deb -x "$deb" "$scratch/unpacked"
page="$scratch/unpacked/usr/share/man/man1/reelpack.1.gz"
gzip -dc "$page" >"$scratch/reelpack.1"
man_options=(-l)
# man-db passes groff's warnings on when asked; another man renders without that option.
man --version 2>/dev/null | grep -q man-db && man_options=(--warnings -l)
MANWIDTH=80 man "${man_options[@]}" "$page" >"$scratch/page.txt" 2>"$scratch/man-warnings"
[ ! -s "$scratch/man-warnings" ] || fail "man -l warns: $(cat "$scratch/man-warnings")"
grep -q '^NAME' "$scratch/page.txt" && grep -q 'reelpack' "$scratch/page.txt" || fail "man -l rendered no page"
linted=0
if command -v mandoc >/dev/null 2>&1; then
  mandoc -T lint -W warning "$scratch/reelpack.1" || fail "mandoc -T lint warns about the manual page"
  linted=1
fi
if command -v groff >/dev/null 2>&1; then
  groff -ww -z -man "$scratch/reelpack.1" 2>"$scratch/groff-warnings"
  [ ! -s "$scratch/groff-warnings" ] || fail "groff -ww warns: $(cat "$scratch/groff-warnings")"
  linted=1
fi
[ "$linted" -eq 1 ] || fail "neither mandoc nor groff is there to lint the manual page"

step "dpkg -i"
dpkg -i "$deb" >/dev/null
installed=1
hash -r
[ "$(command -v reelpack)" = /usr/bin/reelpack ] || fail "reelpack on PATH is '$(command -v reelpack || true)'"
if [ -f /usr/share/man/man1/reelpack.1.gz ]; then
  [ "$(man -w reelpack)" = /usr/share/man/man1/reelpack.1.gz ] || fail "man -w reelpack finds '$(man -w reelpack)'"
else
  echo "note: the manual page was not unpacked (a dpkg path-exclude on this machine)"
fi

step "reelpack --version"
printf 'reelpack %s\r\n' "$version" >"$scratch/version.expected"
reelpack --version >"$scratch/version.out"
cmp -s "$scratch/version.expected" "$scratch/version.out" ||
  fail "reelpack --version printed '$(tr -d '\r' <"$scratch/version.out")'"

# The program's own output: lines end in CR LF. The banner's first two lines are checked, and
# everything after the banner byte for byte.
crlf() { printf '%s\r\n' "$@"; }
check_output() {
  local name=$1 expected=$2
  [ "$(cat "$scratch/$name.rc")" = 0 ] || fail "$name: exit code $(cat "$scratch/$name.rc")"
  [ ! -s "$scratch/$name.err" ] || fail "$name: standard error: $(cat "$scratch/$name.err")"
  [ "$(head -c 2 "$scratch/$name.out" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$name: no empty line first"
  [ "$(sed -n 2p "$scratch/$name.out")" = $' Corvantis ReelPack Utility\r' ] || fail "$name: no banner"
  tail -n +5 "$scratch/$name.out" >"$scratch/$name.body"
  if ! cmp -s "$expected" "$scratch/$name.body"; then
    diff <(tr -d '\r' <"$expected") <(tr -d '\r' <"$scratch/$name.body") >&2 || true
    fail "$name: output differs from the expected lines (above, CR removed)"
  fi
}
run_reelpack() {
  local name=$1
  shift
  local rc=0
  # Only PATH is kept, so that no drive mapping of the caller's environment leaks in. C: is then
  # the current directory, the copy of the samples.
  (cd "$scratch/samples" && exec env -i PATH="$PATH" reelpack "$@") >"$scratch/$name.out" \
    2>"$scratch/$name.err" || rc=$?
  echo "$rc" >"$scratch/$name.rc"
}

mkdir "$scratch/samples"
cp -r /usr/share/reelpack/samples/ARCHIVE "$scratch/samples/"

step "reelpack VERIFY on the installed samples"
run_reelpack verify VERIFY 'C:\ARCHIVE' /S
{
  crlf "" "In BUDGET.SHW:" ""
  crlf "Verifying COSTS.CHT      Okay." "Verifying LOGO.PIC       Okay." ""
  crlf "" "In QUARTER.SHW:" ""
  crlf "Verifying TITLE.CHT      Okay." "Verifying SALES.CHT      Okay." \
    "Verifying EUROPE.SYM     Okay." "Verifying ASIA.SYM       Okay." \
    "Verifying OFFICES.CHT    Okay." "Verifying TRENDS.CHT     File not found." \
    "Verifying BUDGET.SHW     Okay." ""
  crlf "" "The following file was not found:" "" "     TRENDS.CHT" ""
} >"$scratch/verify.expected"
check_output verify "$scratch/verify.expected"
tr -d '\r' <"$scratch/verify.out"

step "reelpack copy of a sample show"
mkdir "$scratch/samples/OUT"
run_reelpack copy 'C:\ARCHIVE\QUARTER' 'C:\OUT'
{
  crlf "File not found." ""
  crlf "The following file was not found:" "" "     TRENDS.CHT" "" ""
  crlf "Also use ReelPack to copy this show:" "" "     BUDGET.SHW" "" ""
  crlf "This slide show was copied:" "" "      QUARTER.SHW" ""
} >"$scratch/copy.expected"
check_output copy "$scratch/copy.expected"
for name in TITLE.CHT SALES.CHT EUROPE.SYM ASIA.SYM OFFICES.CHT LOGO.PIC QUARTER.SHW; do
  source="$scratch/samples/ARCHIVE/$name"
  copy="$scratch/samples/OUT/$name"
  cmp -s "$source" "$copy" || fail "copy: $name differs from its source or is missing"
  [ "$(stat -c %Y "$source")" = "$(stat -c %Y "$copy")" ] || fail "copy: $name lost its modification time"
done
[ "$(ls "$scratch/samples/OUT" | wc -l)" -eq 7 ] || fail "copy: OUT holds $(ls "$scratch/samples/OUT" | tr '\n' ' ')"
echo "copied: $(ls "$scratch/samples/OUT" | tr '\n' ' ')"

step "dpkg -r"
dpkg -r reelpack >/dev/null
installed=0
hash -r
[ ! -e /usr/bin/reelpack ] || fail "/usr/bin/reelpack is still there after dpkg -r"
! dpkg-query -W -f='${Status}' reelpack 2>/dev/null | grep -q 'install ok installed' ||
  fail "dpkg still lists reelpack as installed"

echo "package-check: all checks passed ($(basename "$deb"))"
