#!/usr/bin/env bash
# Cross-builds the Windows programs (preset win32, build-win32/) and runs
# their suites under Wine, in a virtual X display and a 32-bit Wine prefix of
# their own; both are ended and removed when the script ends.
#
#   bash tools/test-win32.sh               build and run the suites: codec and
#                                          channel (as 32-bit code), dialog and
#                                          command line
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

work=$(mktemp -d)
xvfb_pid=
scene_pid=
keeper_pid=
export WINEPREFIX="$work/prefix" WINEARCH=win32 WINEDEBUG=-all
# No Mono or Gecko installers on the prefix's first start.
export WINEDLLOVERRIDES="mscoree,mshtml="

cleanup() {
  [ -n "$scene_pid" ] && kill "$scene_pid" 2>/dev/null || true
  [ -n "$keeper_pid" ] && kill "$keeper_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true     # this prefix's server only
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# One server for the prefix's set-up and all the runs below, instead of one
# started for each test.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1
# Wine draws the windows' frames itself (there is no window manager), and
# does not wait for one when a window is hidden.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# Wine's own fonts (package fonts-wine), which Debian's Wine does not look
# for by itself: Marlett for the caption buttons, and the dialog's 8-point
# "MS Sans Serif", Wine's bitmap font sserife.fon. The prefix's registry
# names that file for "MS Sans Serif"; without the file the name falls back
# to a wider outline font and the dialog grows past its background bitmap.
fonts=/usr/share/wine/fonts
[ -f "$fonts/sserife.fon" ] || { echo "$fonts/sserife.fon is missing (package fonts-wine)" >&2; exit 1; }
cp "$fonts"/*.ttf "$fonts/sserife.fon" "$WINEPREFIX/drive_c/windows/Fonts/"
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'MS Sans Serif' \
  /d sserife.fon /f >/dev/null 2>&1

# Wine's desktop process, kept alive from here on (see desktop_keeper.cpp).
wine build-win32/tests/ui/desktop_keeper.exe >/dev/null 2>&1 &
keeper_pid=$!

# The pixel tests assume the dialog's designed size: say at once, in one
# line, when the font makes it another.
wine build-win32/tests/ui/dialog_font_check.exe | tr -d '\r'

ctest --preset win32

if [ "$screenshot" = yes ]; then
  mkdir -p docs
  wine build-win32/tests/ui/screenshot_scene.exe >"$work/scene.out" 2>/dev/null &
  scene_pid=$!
  for _ in $(seq 300); do
    grep -q '^ready' "$work/scene.out" 2>/dev/null && break
    sleep 0.1
  done
  read -r _ left top width height < <(grep '^ready' "$work/scene.out" | tr -d '\r')
  sleep 0.5
  import -window root -crop "${width}x${height}+${left}+${top}" +repage docs/screenshot.png
  echo "wrote docs/screenshot.png (${width}x${height})"
fi
