#!/usr/bin/env bash
# Cross-builds the Windows programs (preset win32, build-win32/) and runs
# their suites under Wine, in a virtual X display and a 32-bit Wine prefix of
# their own; both are ended and removed when the script ends.
#
#   bash tools/test-win32.sh               build and run the dialog suites
#   bash tools/test-win32.sh --screenshot  also save docs/screenshot.png: the
#                                          dialog after a scan of a damaged image
set -euo pipefail
cd "$(dirname "$0")/.."

screenshot=no
[ "${1:-}" = --screenshot ] && screenshot=yes

bash tools/deps.sh all
if command -v python3 >/dev/null; then
  python3 tools/gen_pictures.py --check
fi

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)"

scene_pid=
source tools/wine-session.sh
trap '[ -n "$scene_pid" ] && kill "$scene_pid" 2>/dev/null; wine_session_end' EXIT

ctest --preset win32

if [ "$screenshot" = yes ]; then
  mkdir -p docs
  wine build-win32/tests/ui/screenshot_scene.exe >"$wine_work/scene.out" 2>/dev/null &
  scene_pid=$!
  for _ in $(seq 300); do
    grep -q '^ready' "$wine_work/scene.out" 2>/dev/null && break
    sleep 0.1
  done
  read -r _ left top width height < <(grep '^ready' "$wine_work/scene.out" | tr -d '\r')
  sleep 0.5
  import -window root -crop "${width}x${height}+${left}+${top}" +repage docs/screenshot.png
  echo "wrote docs/screenshot.png (${width}x${height})"
fi
