# shellcheck shell=bash
# Sourced by the scripts that run the Windows programs: a virtual X display
# (Xvfb) and a fresh 32-bit Wine prefix in a scratch folder, $wine_work.
# wine_session_end ends both and removes the folder; the sourcing script
# calls it from its EXIT trap (it sets one to just that by default).

wine_work=$(mktemp -d)
wine_xvfb_pid=
export WINEPREFIX="$wine_work/prefix" WINEARCH=win32 WINEDEBUG=-all
# No Mono or Gecko installers on the prefix's first start.
export WINEDLLOVERRIDES="mscoree,mshtml="

wine_session_end() {
  wineserver -k 2>/dev/null || true     # this prefix's server only
  [ -n "$wine_xvfb_pid" ] && kill "$wine_xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$wine_work"
}
trap wine_session_end EXIT

# Xvfb picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$wine_work/display" 2>"$wine_work/xvfb.log" &
wine_xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$wine_work/display" ] && break
  sleep 0.1
done
[ -s "$wine_work/display" ] || { cat "$wine_work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$wine_work/display")"

wineboot -i >/dev/null 2>&1
# Wine draws the windows' frames itself (there is no window manager), and
# does not wait for one when a window is hidden.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# Wine's own fonts (fonts-wine), where Debian's Wine does not look for them
# by itself: Marlett draws the caption buttons, and the bitmap MS Sans Serif
# (sserife.fon) gives the dialog its Windows size; without it Wine picks
# a wider system font and the dialog outgrows its background.
if [ -d /usr/share/wine/fonts ]; then
  cp /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
fi
