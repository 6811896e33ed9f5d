#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing. Source it or run it: `tools/deps.sh native` or `tools/deps.sh all`.
set -euo pipefail

native=(cmake g++ make googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev time libcdio-utils)
win32=(g++-mingw-w64-i686 wine wine32:i386 fonts-wine xvfb xdotool imagemagick x11-utils)

want=("${native[@]}")
if [ "${1:-native}" = all ]; then
  want+=("${win32[@]}")
fi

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
