#!/usr/bin/env bash
# Runs every test: installs what is missing, builds natively and runs the
# native suites with CTest, then cross-builds the Windows programs and runs
# their suites under Wine (when tools/test-win32.sh is present); on the way
# it builds the packages and checks them as a user gets them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh all
jobs=$(nproc)
# deps.sh has installed the independent readers and makers the oracle
# tests compare with (libcdio-utils, xorriso): here their absence is a
# failure, not a skip.
export DRAVONIS_REQUIRE_ORACLES=1

# The ci preset is the native build with warnings as errors.
cmake --preset ci >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The same suites again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake --preset sanitize >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# Each fuzz target briefly on its committed corpus (clang, libFuzzer).
bash tools/fuzz.sh --ci

# The packages into dist/, the .debs and cmake --install checked as a user
# gets them; the Windows suites below run the zip's programs.
bash tools/test-package.sh

if [ -f tools/test-win32.sh ]; then
  bash tools/test-win32.sh
fi
