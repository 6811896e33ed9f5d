#!/usr/bin/env bash
# Builds the packages (tools/package.sh) and checks them as a user gets them:
#  - both .debs unpacked into a scratch root (dpkg -x): dravonis-cli
#    --version and a sample scan, its man page through man -l, its bash
#    completion, and the example in examples/ built against libdravonis-dev,
#    with find_package(Dravonis) and with pkg-config;
#  - `cmake --install` into a scratch prefix: the layout README promises;
#  - SHA256SUMS.
# The zip is unpacked and its programs run under Wine by the Windows suites
# (packaging.Win32ZipRunsAsUnpacked, tests/ui, in tools/test-win32.sh), which
# tools/test.sh runs after this.
#   bash tools/test-package.sh [--no-build]   (--no-build: check dist/ as it is)
set -euo pipefail
cd "$(dirname "$0")/.."

[ "${1:-}" = --no-build ] || bash tools/package.sh
bash tools/deps.sh package

fail() { echo "test-package: $*" >&2; exit 1; }

deb=$(ls dist/dravonis_*_amd64.deb)
version=$(dpkg-deb -f "$deb" Version)
[ -f "dist/libdravonis-dev_${version}_amd64.deb" ] || fail "no libdravonis-dev_${version}_amd64.deb"
zip=dist/dravonis-$version-win32.zip
[ -f "$zip" ] || fail "no $zip"
(cd dist && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS do not match"
[ "$(wc -l <dist/SHA256SUMS)" -eq 3 ] || fail "SHA256SUMS should list the two .debs and the zip"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- The Debian packages, unpacked as dpkg would install them.
for field in Depends Maintainer Section Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "$deb has no $field"
done
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "Depends lacks libc6: $(dpkg-deb -f "$deb" Depends)"
mkdir "$work/root"
dpkg -x "$deb" "$work/root"
dpkg -x "dist/libdravonis-dev_${version}_amd64.deb" "$work/root"
usr=$work/root/usr

out=$("$usr/bin/dravonis-cli" --version)
[ "$out" = "dravonis-cli $version" ] || fail "--version says '$out', the package is $version"
"$usr/bin/dravonis-cli" sample "$work/sample.bin" --seed 3
status=0
"$usr/bin/dravonis-cli" scan "$work/sample.bin" >"$work/scan.out" 2>/dev/null || status=$?
if [ "$status" -ne 1 ] || [ ! -s "$work/scan.out" ]; then
  fail "scan of a sample: status $status, expected 1 and sectors listed"
fi

page=$usr/share/man/man1/dravonis-cli.1.gz
MANWIDTH=80 MANPAGER=cat man --warnings -l "$page" >"$work/man.out" 2>"$work/man.err" || fail "man -l $page failed"
[ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "man warns about the page"; }
for text in "dravonis-cli $version" "EXIT STATUS" "BACKUP FILE" "EXAMPLES" "dravonis-cli scan IMAGE"; do
  # Justified lines may carry two spaces between words.
  tr -s ' ' <"$work/man.out" | grep -qF "$text" || fail "man page lacks '$text'"
done

completion=$usr/share/bash-completion/completions/dravonis-cli
out=$(bash -c 'source "$1"; COMP_WORDS=("$2" re); COMP_CWORD=1; _dravonis_cli; echo "${COMPREPLY[*]}"' \
  _ "$completion" "$usr/bin/dravonis-cli")
[ "$out" = "repair restore" ] || fail "completion of 're' gives '$out'"

for f in share/doc/dravonis/copyright share/doc/dravonis/README.md share/doc/libdravonis-dev/copyright \
         include/dravonis/codec.h include/dravonis/channel.h; do
  [ -f "$usr/$f" ] || fail "the packages lack /usr/$f"
done

# The example, a program of its own, against the unpacked libdravonis-dev.
cmake -S examples -B "$work/example" -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$work/example" >/dev/null
"$work/example/form1_sector"
pc_dir=$(dirname "$(find "$usr/lib" -name dravonis.pc)")
# shellcheck disable=SC2046  # pkg-config's words are meant to be split
c++ -std=c++17 -Wall -Wextra -Werror examples/form1_sector.cpp \
  $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs dravonis) -o "$work/form1_sector_pc"
"$work/form1_sector_pc" >/dev/null

# ---- cmake --install, as README describes it.
cmake --install build-package --prefix "$work/prefix" >/dev/null
for f in bin/dravonis-cli share/man/man1/dravonis-cli.1.gz share/doc/dravonis/README.md share/doc/dravonis/LICENSE \
         share/bash-completion/completions/dravonis-cli include/dravonis/codec.h include/dravonis/channel.h; do
  [ -f "$work/prefix/$f" ] || fail "cmake --install puts no $f"
done
find "$work/prefix" -name DravonisConfig.cmake | grep -q . || fail "cmake --install puts no DravonisConfig.cmake"
find "$work/prefix" -name dravonis.pc | grep -q . || fail "cmake --install puts no dravonis.pc"

echo "test-package: dravonis $version: the .debs and cmake --install check out"
