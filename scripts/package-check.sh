#!/usr/bin/env bash
# Builds the Debian package from a Release build of its own, lints it with lintian (any error or
# warning fails), checks the hardening of the binary, installs the package with dpkg, runs the
# installed program from PATH on a copy of the bundled samples (host forms and DOS forms), checks
# that the manual page renders and lints without warnings and that bash completes the host forms,
# and removes the package again. Any problem fails the check.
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
source scripts/needs.sh
need_command dpkg-deb dpkg-dev
need_command dpkg-shlibdeps dpkg-dev
need_command file file
need_command lintian lintian
need_command readelf binutils
need_command man man-db
need_command cmake cmake
need_command g++ g++
# man-db brings groff; mandoc is the linter of choice when neither is there.
command -v groff >/dev/null 2>&1 || need_command mandoc mandoc
install_needed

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
  ./usr/share/doc/reelpack/copyright ./usr/share/doc/reelpack/changelog.gz \
  ./usr/share/bash-completion/completions/reelpack \
  ./usr/share/reelpack/samples/ARCHIVE/QUARTER.SHW ./usr/share/reelpack/samples/ARCHIVE/BUDGET.SHW; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done

step "lintian"
# Tags of the levels error and warning fail the check; the informational ones are shown only.
lintian_output=$(lintian --display-info --fail-on error,warning "$deb" 2>&1) ||
  fail "lintian reports errors or warnings:"$'\n'"$lintian_output"
printf '%s\n' "$lintian_output" | grep -v 'running with root privileges' || true

scratch=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then dpkg -r reelpack >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

step "hardening of the binary"
dpkg-deb -x "$deb" "$scratch/unpacked"
binary="$scratch/unpacked/usr/bin/reelpack"
if command -v hardening-check >/dev/null 2>&1; then
  hardening-check "$binary" || fail "hardening-check finds the binary unhardened"
else
  readelf -h "$binary" | grep -q 'Type: *DYN' || fail "the binary is no position-independent executable"
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "the binary has no read-only relocations (-z relro)"
  readelf -dW "$binary" | grep -Eq 'BIND_NOW|FLAGS.*NOW' || fail "the binary is not bound at start (-z now)"
  symbols=$(readelf -sW --dyn-syms "$binary")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "the binary has no stack protector"
  grep -Eq '__[a-z]+_chk@' <<<"$symbols" || fail "the binary calls no fortified functions"
fi
echo "position-independent, relro, bind-now, stack protector, fortified calls"

step "copyright and changelog"
copyright="$scratch/unpacked/usr/share/doc/reelpack/copyright"
head -n 1 "$copyright" | grep -q '^Format: .*copyright-format/1.0/' || fail "the copyright file is not machine-readable"
grep -q '^License: Expat$' "$copyright" || fail "the copyright file names no Expat (MIT) licence"
changelog_version=$(gzip -dc "$scratch/unpacked/usr/share/doc/reelpack/changelog.gz" | sed -n '1s/^reelpack (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's last entry is '$changelog_version', the project's version $version"

step "manual page"
page="$scratch/unpacked/usr/share/man/man1/reelpack.1.gz"
gzip -dc "$page" >"$scratch/reelpack.1"
man_options=(-l)
# man-db passes groff's warnings on when asked; another man renders without that option.
man --version 2>/dev/null | grep -q man-db && man_options=(--warnings -l)
MANWIDTH=80 man "${man_options[@]}" "$page" >"$scratch/page.txt" 2>"$scratch/man-warnings"
[ ! -s "$scratch/man-warnings" ] || fail "man -l warns: $(cat "$scratch/man-warnings")"
grep -q '^NAME' "$scratch/page.txt" && grep -q 'reelpack' "$scratch/page.txt" || fail "man -l rendered no page"
grep -q "ReelPack $version" "$scratch/page.txt" || fail "the manual page does not carry the version $version"
! grep -q '@' "$scratch/reelpack.1" || fail "the manual page holds a placeholder: $(grep -m1 '@' "$scratch/reelpack.1")"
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

step "reelpack --version and --help"
printf 'reelpack %s\n' "$version" >"$scratch/version.expected"
reelpack --version >"$scratch/version.out"
cmp -s "$scratch/version.expected" "$scratch/version.out" ||
  fail "reelpack --version printed '$(cat -A "$scratch/version.out")'"
reelpack --help >"$scratch/help.out"
grep -q '^Usage: reelpack --copy' "$scratch/help.out" || fail "reelpack --help printed no synopsis"
! grep -q $'\r' "$scratch/help.out" || fail "reelpack --help ends its lines in CR LF"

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

step "host forms on the installed samples"
# Host paths from any directory, with a blank in one; the exit status alone tells how each run ended.
host_run() {
  local name=$1 expected=$2
  shift 2
  local rc=0
  (cd "$scratch" && exec env -i PATH="$PATH" reelpack "$@") >"$scratch/$name.out" 2>"$scratch/$name.err" || rc=$?
  [ "$rc" = "$expected" ] || fail "reelpack $*: exit status $rc, expected $expected ($(cat "$scratch/$name.err"))"
  ! grep -q $'\r' "$scratch/$name.out" || fail "reelpack $*: a line ends in CR"
}
archive=$(realpath "$scratch/samples/ARCHIVE")
mkdir "$scratch/usb stick"
stick=$(realpath "$scratch/usb stick")
# TRENDS.CHT is missing from the archive, so the copy is incomplete.
host_run host-copy 1 --copy --list samples/ARCHIVE/QUARTER.SHW "usb stick"
[ "$(head -n 2 "$scratch/host-copy.out")" = "S: = $archive"$'\n'"D: = $stick" ] ||
  fail "--copy: the drive lines are '$(head -n 2 "$scratch/host-copy.out")'"
grep -qx 'Copying QUARTER.SHW to D:\\QUARTER.SHW' "$scratch/host-copy.out" || fail "--copy: the show was not copied"
host_run host-budget 0 --copy samples/ARCHIVE/BUDGET.SHW "usb stick"
host_run host-one-show 0 --verify samples/ARCHIVE/BUDGET.SHW
[ "$(grep -cx 'This directory is complete.' "$scratch/host-one-show.out")" = 1 ] || fail "--verify: not complete"
host_run host-stick 1 --verify "usb stick"
host_run host-create 0 --create "usb stick"
[ -f "$scratch/usb stick/NEWSHOW.SHW" ] || fail "--create wrote no NEWSHOW.SHW"
host_run host-usage 2 --copy samples/ARCHIVE/NOPE.SHW "usb stick"
[ "$(wc -l <"$scratch/host-usage.err")" = 1 ] && [ ! -s "$scratch/host-usage.out" ] ||
  fail "a usage error is not one line on standard error alone"
echo "exit statuses 0, 1 and 2 as expected"

step "bash completion"
completion=/usr/share/bash-completion/completions/reelpack
[ -f "$completion" ] || fail "$completion is not installed"
complete_words() {
  (cd "$scratch/samples/ARCHIVE" && bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1));
    _reelpack; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@") | sort | tr '\n' ' '
}
[ "$(complete_words reelpack --co)" = "--copy " ] || fail "completes --co as '$(complete_words reelpack --co)'"
[ "$(complete_words reelpack --copy '')" = "ASIA.SYM BUDGET.SHW COSTS.CHT EUROPE.SYM LOGO.PIC NOTES.TXT OFFICES.CHT OLDPLAN.CHT QUARTER.SHW SALES.CHT TITLE.CHT " ] ||
  fail "completes the show of --copy as '$(complete_words reelpack --copy '')'"
[ "$(complete_words reelpack 'C:\ARCHIVE\QUARTER' '')" = " " ] || fail "completes a DOS form"
echo "--co, the show file of --copy, nothing for a DOS form"

step "dpkg -r"
dpkg -r reelpack >/dev/null
installed=0
hash -r
[ ! -e /usr/bin/reelpack ] || fail "/usr/bin/reelpack is still there after dpkg -r"
! dpkg-query -W -f='${Status}' reelpack 2>/dev/null | grep -q 'install ok installed' ||
  fail "dpkg still lists reelpack as installed"

echo "package-check: all checks passed ($(basename "$deb"))"
