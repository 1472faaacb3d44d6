#!/usr/bin/env bash
# By hand, under a real window manager: what only shows with one (the window's
# frame, its bounds and state across full screen, how soon the program ends).
# Starts Xvfb (1600x1000) with openbox, runs the Release build in build/
# through the scenarios below with a settings file of its own, prints the
# stored window bounds after each step and leaves screenshots in OUTDIR.
# Installs what only it needs (openbox, xdotool, ImageMagick).
# Usage: scripts/try-under-openbox.sh [OUTDIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here/openbox-run}")
mkdir -p "$out"
# shellcheck source=scripts/install-packages.sh
source "$here/scripts/install-packages.sh"
install_packages openbox xdotool wmctrl imagemagick x11-utils xvfb xauth
"$here/scripts/setup.sh" build Release -DLNV_TESTS=OFF >/dev/null
prog="$here/build/lanternova"

tmp=$(mktemp -d)
export XDG_CONFIG_HOME="$tmp/config" HOME="$tmp/home"
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
store="$XDG_CONFIG_HOME/Velmorra/Lanternova.reg"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$tmp/display")
openbox >"$tmp/openbox.log" 2>&1 &
wm=$!
sleep 1

pics="$tmp/pictures"
"$here/build/make-samples" "$pics" >/dev/null
# Large photographs, as a timed show with effects meets them.
for i in 1 2 3; do convert -size 6000x4000 "plasma:" -quality 90 "$pics/large-$i.jpg"; done

pid=""
start() {  # arguments of the program; waits for its window
  "$prog" "$@" >"$tmp/prog.log" 2>&1 &
  pid=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
  sleep 1.5
}
key() { xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true; xdotool key "$@" || true; sleep 0.8; }
ended_in() {  # waits for the program to end; prints how long that took after the last key, in ms
  local t0=$1
  # Run in a command substitution, which cannot wait for the script's own child:
  # the process has ended when it is gone or a zombie.
  while [ -e "/proc/$pid" ] && ! grep -q '^[^)]*) Z' "/proc/$pid/stat" 2>/dev/null; do sleep 0.005; done
  echo $(( ($(date +%s%N) - t0) / 1000000 ))
}
close_by_esc() {
  local t0
  t0=$(date +%s%N)
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
  xdotool key Escape
  echo "  ended $(ended_in "$t0") ms after the Esc that closed it"
}
# The store is UTF-16 text in the registry's export form.
stored() {
  iconv -f UTF-16 -t UTF-8 "$store" | grep -E '"Window(Left|Top|Width|Height|State)"' | tr -d '\r' |
    while IFS='=' read -r k v; do printf '%s=%d ' "${k//\"/}" "0x${v#dword:}"; done
  echo
}
frame() { xwininfo -id "$win" -frame | grep -E 'Absolute upper-left|Width|Height' | tr -s ' ' | tr '\n' ' '; echo; }
maximised() { xprop -id "$win" _NET_WM_STATE | grep -q MAXIMIZED_VERT && echo yes || echo no; }
shot() { import -window root "$out/$1.png"; }
set_value() {  # name value: a dword of the store, or a flag stored as the text "0" or "1"
  iconv -f UTF-16 -t UTF-8 "$store" | sed -E "s/\"$1\"=dword:[0-9a-f]+/\"$1\"=dword:$(printf %08x "$2")/;
             s/\"$1\"=\"[01]\"/\"$1\"=\"$2\"/" >"$tmp/store"
  { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$tmp/store"; } >"$store"
}
set_stored() {  # left top width height state
  set_value WindowLeft "$1"; set_value WindowTop "$2"; set_value WindowWidth "$3"
  set_value WindowHeight "$4"; set_value WindowState "$5"
}
# As the title bar's maximise button asks the window manager.
maximise() { wmctrl -i -r "$win" -b "$1,maximized_vert,maximized_horz"; sleep 1; }

echo "== a first start writes the settings"
start "$pics"
close_by_esc
set_stored 200 150 800 600 0
# A show that repeats never reaches /exit.
set_value Repeat 0
stored

echo "== five starts with /fullscr: Esc leaves full screen, Esc closes"
for n in 1 2 3 4 5; do
  start "$pics" /fullscr
  [ "$n" = 1 ] && shot fullscr-start
  key Escape
  [ "$n" = 1 ] && shot fullscr-left
  echo "  start $n, back from full screen: frame $(frame)"
  close_by_esc
  echo "  stored: $(stored)"
done

echo "== a start with /fullscr closed in full screen (Alt+F4)"
start "$pics" /fullscr
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
t0=$(date +%s%N)
xdotool key alt+F4
echo "  ended $(ended_in "$t0") ms after Alt+F4; stored: $(stored)"

echo "== /fullscr /start /exit, then a plain start"
"$prog" "$pics" /fullscr /start /showdelay=300 /exit >"$tmp/prog.log" 2>&1 || true
echo "  stored: $(stored)"
start "$pics"
echo "  plain start: maximised $(maximised), frame $(frame)"
close_by_esc

echo "== maximised, full screen, back"
start "$pics"
maximise add
echo "  maximised $(maximised)"
shot maximised
xdotool mousemove 800 500 click 3
sleep 0.5
xdotool key Down Return  # the popup's first item: full / normal screen
sleep 1.5
shot maximised-fullscreen
key Escape
echo "  back from full screen: maximised $(maximised), frame $(frame)"
shot maximised-back
close_by_esc
echo "  stored: $(stored)"
start "$pics"
echo "  next start: maximised $(maximised)"
close_by_esc

echo "== stored maximised, a start with /fullscr: Esc leaves full screen maximised, the restore goes to the stored bounds"
set_stored 200 150 800 600 2
start "$pics" /fullscr
key Escape
echo "  back from full screen: maximised $(maximised)"
maximise remove
echo "  restored: maximised $(maximised), frame $(frame)"
close_by_esc
echo "  stored: $(stored)"

echo "== a timed show with effects on large photographs, closed by Esc"
start "$pics/large-1.jpg" /start /showdelay=700
sleep 3
close_by_esc
echo "== the same with /exit at the end of the list"
t0=$(date +%s%N)
"$prog" "$pics/large-2.jpg" /start /showdelay=700 /exit >"$tmp/prog.log" 2>&1 || true
echo "  the show of two large photographs ran and ended the program $(( ($(date +%s%N) - t0) / 1000000 )) ms after it started"
echo "screenshots in $out"
