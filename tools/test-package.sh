#!/usr/bin/env bash
# Builds the packages (tools/package.sh) and checks them as a user gets them:
#  - lintian on every .deb, without errors or warnings;
#  - libdravonis2: the shared library alone, its soname link, symbols file
#    (proved against the library by dpkg-gensymbols), shlibs and ldconfig
#    trigger, and only the C API's names exported;
#  - the three .debs unpacked into a scratch root (dpkg -x): dravonis-cli
#    --version and a sample scan, its man page through man -l, its bash
#    completion; the examples in examples/ built against libdravonis-dev and
#    run: the C++ one with find_package(Dravonis) and with pkg-config
#    dravonis-codec, fix_after_patch.c (the C API) with find_package(Dravonis)
#    (Dravonis::dravonis), with README's pkg-config dravonis line and against
#    libdravonis.a, and scan.py through ctypes against libdravonis2;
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
lib_deb=dist/libdravonis2_${version}_amd64.deb
dev_deb=dist/libdravonis-dev_${version}_amd64.deb
for f in "$lib_deb" "$dev_deb"; do
  [ -f "$f" ] || fail "no $f"
done
zip=dist/dravonis-$version-win32.zip
[ -f "$zip" ] || fail "no $zip"
(cd dist && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS do not match"
[ "$(wc -l <dist/SHA256SUMS)" -eq 4 ] || fail "SHA256SUMS should list the three .debs and the zip"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- The Debian packages, unpacked as dpkg would install them.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" "$lib_deb" "$dev_deb" || fail "lintian finds fault"
for f in "$deb" "$lib_deb" "$dev_deb"; do
  for field in Depends Maintainer Section Description; do
    [ -n "$(dpkg-deb -f "$f" "$field")" ] || fail "$f has no $field"
  done
done
for pair in "$deb:utils" "$lib_deb:libs" "$dev_deb:libdevel"; do
  [ "$(dpkg-deb -f "${pair%:*}" Section)" = "${pair##*:}" ] || fail "${pair%:*} is not in section ${pair##*:}"
done
for f in "$deb" "$lib_deb"; do
  dpkg-deb -f "$f" Depends | grep -q libc6 || fail "$f: Depends lacks libc6: $(dpkg-deb -f "$f" Depends)"
done
dpkg-deb -f "$lib_deb" Depends | grep -q libstdc++6 || fail "$lib_deb: Depends lacks libstdc++6"
dpkg-deb -f "$dev_deb" Depends | grep -qF "libdravonis2 (= $version)" ||
  fail "$dev_deb: Depends lacks libdravonis2 (= $version): $(dpkg-deb -f "$dev_deb" Depends)"
mkdir "$work/root"
for f in "$deb" "$lib_deb" "$dev_deb"; do
  dpkg -x "$f" "$work/root"
done
usr=$work/root/usr
libdir=$(dirname "$(find "$usr/lib" -name libdravonis.so.2)")
multiarch=${libdir#"$usr/lib"}

# libdravonis2: the library and its soname link (mode 0644, not a program),
# its documents; the rest of the C API is libdravonis-dev's.
real=$(readlink "$libdir/libdravonis.so.2")
[[ $real =~ ^libdravonis\.so\.2\.[0-9]+\.[0-9]+$ ]] || fail "libdravonis.so.2 links to $real, not to a full version"
listing=$(dpkg-deb --fsys-tarfile "$lib_deb" | tar -t | grep -v '/$' | sort | tr '\n' ' ')
expected="./usr/lib$multiarch/libdravonis.so.2 ./usr/lib$multiarch/$real "
expected+="./usr/share/doc/libdravonis2/changelog.gz ./usr/share/doc/libdravonis2/copyright "
[ "$listing" = "$expected" ] || fail "$lib_deb holds: $listing
expected: $expected"
[ "$(stat -c %a "$libdir/$real")" = 644 ] || fail "$real is not of mode 0644"
[ "$(readlink "$libdir/libdravonis.so")" = libdravonis.so.2 ] || fail "libdravonis-dev's libdravonis.so is no link to libdravonis.so.2"
mkdir "$work/control"
dpkg-deb --control "$lib_deb" "$work/control"
[ "$(cat "$work/control/triggers")" = "activate-noawait ldconfig" ] || fail "$lib_deb does not trigger ldconfig"
[ "$(cat "$work/control/shlibs")" = "libdravonis 2 libdravonis2 (>= $version)" ] ||
  fail "$lib_deb shlibs: $(cat "$work/control/shlibs")"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] || fail "$lib_deb has a $script (the trigger runs ldconfig)"
done
# Debian's own tool reads the library and must find the symbols file
# complete and exact (-c4: any name added, lost or changed fails).
dpkg-gensymbols -plibdravonis2 -v"$version" -P"$work/root" -I"$work/control/symbols" -O"$work/symbols.out" -c4 \
  -e"$(readlink -f "$libdir/libdravonis.so.2")" >"$work/gensymbols.out" 2>&1 ||
  { cat "$work/gensymbols.out" >&2; fail "the symbols file does not match libdravonis.so.2"; }
# The packaged libraries define only the C API's names (nm -D --defined-only
# on the .so, the globals of the .a), every one of them, and the .so links
# the system's libstdc++.
cmake -DNM=nm -DREADELF=readelf -DSHARED="$libdir/libdravonis.so.2" -DSTATIC="$libdir/libdravonis.a" \
  -DEXPORTS=api/dravonis.exports -DABI=2 -P tests/api/check_exports.cmake || fail "the packaged libraries export other names"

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
  _ "$completion" "$usr/bin/dravonis-cli" | tr ' ' '\n' | sort | paste -sd ' ')
[ "$out" = "repair replace restore" ] || fail "completion of 're' gives '$out'"

for f in share/doc/dravonis/copyright share/doc/dravonis/README.md share/doc/libdravonis-dev/copyright \
         include/dravonis/dravonis.h include/dravonis/codec.h include/dravonis/channel.h \
         "lib$multiarch/libdravonis.a" "lib$multiarch/libdravonis-codec.a" "lib$multiarch/libdravonis-channel.a"; do
  [ -f "$usr/$f" ] || fail "the packages lack /usr/$f"
done

# The examples, programs of their own, against the unpacked libdravonis-dev:
# with find_package(Dravonis), form1_sector (Dravonis::codec and
# Dravonis::channel) and fix_after_patch (Dravonis::dravonis), which finds
# the unpacked libdravonis.so.2 by the run path CMake gives it.
cmake -S examples -B "$work/example" -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$work/example" >/dev/null
"$work/example/form1_sector"
[ -x "$work/example/fix_after_patch" ] || fail "find_package(Dravonis) gives no Dravonis::dravonis"
ldd "$work/example/fix_after_patch" | grep -qF "$libdir/libdravonis.so.2" ||
  fail "fix_after_patch does not load the packaged libdravonis.so.2"
examples_check() {
  cmake -DCLI="$usr/bin/dravonis-cli" -DWORK="$work/examples-$1" "${@:2}" -P tests/api/examples_check.cmake ||
    fail "the examples fail ($1)"
}
examples_check cmake -DFIX="$work/example/fix_after_patch"

# With pkg-config: dravonis is the C API, built as README says; the C++
# libraries are dravonis-codec and dravonis-channel (which needs the codec).
pc_dir=$(dirname "$(find "$usr/lib" -name dravonis.pc)")
export PKG_CONFIG_PATH=$pc_dir
for pair in "dravonis:-ldravonis" "dravonis-codec:-ldravonis-codec" "dravonis-channel:-ldravonis-channel -ldravonis-codec"; do
  libs=$(pkg-config --libs-only-l "${pair%%:*}" | xargs)
  [ "$libs" = "${pair#*:}" ] || fail "pkg-config ${pair%%:*} links '$libs', not '${pair#*:}'"
done
# README's build lines as written, the shared library's and the static one's
# (which needs no libdravonis.so at run time).
readme_build() {
  local line=$2
  grep -qxF "$line" README.md || fail "README lacks the build line: $line"
  mkdir "$work/$1"
  cp examples/fix_after_patch.c "$work/$1/"
  (cd "$work/$1" && eval "$line -std=c99 -pedantic -Wall -Wextra -Werror") || fail "README's build line fails: $line"
}
# shellcheck disable=SC2016  # the lines are README's, expanded by eval
readme_build pc 'cc fix_after_patch.c $(pkg-config --cflags --libs dravonis) -o fix_after_patch'
LD_LIBRARY_PATH=$libdir examples_check pkg-config -DFIX="$work/pc/fix_after_patch"
# shellcheck disable=SC2016
readme_build static 'cc fix_after_patch.c $(pkg-config --cflags dravonis) $(pkg-config --variable=libdir dravonis)/libdravonis.a -lexpat -lzip -lcrypto -lz -llzma -lstdc++ -lm -pthread -o fix_after_patch'
! readelf -d "$work/static/fix_after_patch" | grep -q 'NEEDED.*libdravonis' || fail "the static build needs libdravonis.so"
examples_check static -DFIX="$work/static/fix_after_patch"
# scan.py (ctypes), loading libdravonis.so.2 where the loader finds it.
LD_LIBRARY_PATH=$libdir examples_check python -DPYTHON=python3 -DSCAN_PY="$PWD/examples/scan.py"
# shellcheck disable=SC2046  # pkg-config's words are meant to be split
c++ -std=c++17 -Wall -Wextra -Werror examples/form1_sector.cpp \
  $(pkg-config --cflags --libs dravonis-channel dravonis-codec) -o "$work/form1_sector_pc"
"$work/form1_sector_pc" >/dev/null
unset PKG_CONFIG_PATH

# ---- cmake --install, as README describes it.
cmake --install build-package --prefix "$work/prefix" >/dev/null
for f in bin/dravonis-cli share/man/man1/dravonis-cli.1.gz share/doc/dravonis/README.md share/doc/dravonis/LICENSE \
         share/bash-completion/completions/dravonis-cli include/dravonis/dravonis.h include/dravonis/codec.h \
         include/dravonis/channel.h; do
  [ -f "$work/prefix/$f" ] || fail "cmake --install puts no $f"
done
for name in DravonisConfig.cmake dravonis.pc dravonis-codec.pc dravonis-channel.pc libdravonis.so.2 libdravonis.so \
            libdravonis.a libdravonis-codec.a libdravonis-channel.a; do
  find "$work/prefix" -name "$name" | grep -q . || fail "cmake --install puts no $name"
done

echo "test-package: dravonis $version: the .debs and cmake --install check out"
