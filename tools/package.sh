#!/usr/bin/env bash
# Builds the release packages into dist/, each from a build folder of its own:
#   dravonis_<version>_amd64.deb         dravonis-cli, man page, bash completion
#   libdravonis2_<version>_amd64.deb     the C API's shared library
#   libdravonis-dev_<version>_amd64.deb  the C API's header, .so link and static
#                                        library, the codec and channel libraries
#                                        and headers, CMake package, pkg-config files
#   dravonis-<version>-win32.zip         Dravonis.exe, dravonis-cli.exe, dravonis.dll, texts
#   SHA256SUMS
# The Debian packages are built with Debian's hardening flags and must pass
# lintian without errors or warnings. tools/test-package.sh checks them as a
# user would.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh package
jobs=$(nproc)
# The man page's and the changelog's date: the last commit's, so a rebuild
# of the same commit gives the same packages.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH

rm -rf dist build-package/cpack build-package-win32/cpack
mkdir dist

# Debian packages: installed under /usr, with the flags Debian builds with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DDRAVONIS_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-package -j "$jobs"
cpack --config build-package/CPackConfig.cmake -B "$PWD/build-package/cpack" >/dev/null
mv build-package/cpack/*.deb dist/
lintian --fail-on error,warning --no-tag-display-limit --info dist/*.deb

# The Windows zip, cross-built with mingw-w64 like the win32 preset.
cmake -S . -B build-package-win32 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-package-win32 -j "$jobs"
cpack --config build-package-win32/CPackConfig.cmake -B "$PWD/build-package-win32/cpack" >/dev/null
mv build-package-win32/cpack/*.zip dist/

(cd dist && sha256sum -- *.deb *.zip >SHA256SUMS)
echo "dist/:"
(cd dist && ls -l -- *)
