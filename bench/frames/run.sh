#!/usr/bin/env bash
# Counts the frames Lanternova paints in its effects, full screen on an Xvfb screen,
# read from the frame buffer file Xvfb keeps. Brings the Release build in build/ up
# to date (or takes LANTERNOVA=FILE) and prints the table.
# Usage: bench/frames/run.sh [WxH] [options of build/bench/frames, e.g. --effects 1,237]
# The screen is 3840x2160 unless WxH is given.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
size=3840x2160
if [[ ${1:-} =~ ^[0-9]+x[0-9]+$ ]]; then
  size=$1
  shift
fi
"$here/scripts/setup.sh" build Release -DLNV_TESTS=OFF >/dev/null

tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${size}x24" -fbdir "$tmp" -nolisten tcp -noreset \
  3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && [ -f "$tmp/Xvfb_screen0" ] && break
  sleep 0.1
done
[ -s "$tmp/display" ] || { echo "Xvfb did not start:" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }

echo "Lanternova $(git -C "$here" describe --always --dirty 2>/dev/null || echo '?'), $(nproc) threads," \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
DISPLAY=:$(head -1 "$tmp/display") "$here/build/bench/frames" \
  --lanternova "${LANTERNOVA:-$here/build/lanternova}" --screen-file "$tmp/Xvfb_screen0" "$@"
