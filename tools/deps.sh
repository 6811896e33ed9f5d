#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing. Source it or run it: `tools/deps.sh native` (the native build
# and its suites), `tools/deps.sh package` (also what tools/package.sh and
# tools/test-package.sh need, the Windows build among it) or `tools/deps.sh all`.
set -euo pipefail

native=(cmake g++ make googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev time libcdio-utils)
win32=(g++-mingw-w64-i686 wine wine32:i386 fonts-wine xvfb xdotool imagemagick x11-utils)

# help2man and gzip make the man page at build time.
native+=(help2man gzip)
# xorriso writes the Joliet and Rock Ridge images that the file system
# walker's oracle test reads back.
native+=(xorriso)
# verify reads Logiqx datafiles (expat), zipped ones too (libzip), and hashes
# tracks with zlib's CRC-32 and OpenSSL's MD5 and SHA-1.
native+=(libexpat1-dev libzip-dev zlib1g-dev libssl-dev)
# liblzma-dev decodes the LZMA secondary compression of xdelta3 patches;
# xdelta3 makes the patches its tests apply (skipped without it).
native+=(liblzma-dev xdelta3)
# dpkg-dev: dpkg-buildflags, dpkg-shlibdeps (CPack's Depends), with file;
# lintian, man-db, pkg-config and python3 (the ctypes example) for the checks
# of the packages as a user gets them.
package=(dpkg-dev file lintian man-db pkg-config python3)

want=("${native[@]}")
case "${1:-native}" in
  all | package) want+=("${win32[@]}" "${package[@]}") ;;
esac

missing=()
for pkg in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]}" >&2
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
