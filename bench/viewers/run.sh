#!/usr/bin/env bash
# Lanternova beside feh on one Xvfb screen: launch to the first picture, key to
# the next picture, an effect's first frame, resident memory. Installs what only
# this benchmark needs (feh, the X test libraries), brings the Release build in
# build/ up to date and prints the table.
# Usage: bench/viewers/run.sh [options of build/bench/viewers, e.g. --launches 9]
# SCREEN=WxHxD sets the X screen (1600x1000x24).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/install-packages.sh
source "$here/scripts/install-packages.sh"
install_packages feh xvfb xauth libx11-dev libxtst-dev
"$here/scripts/setup.sh" build Release -DLNV_TESTS=OFF >/dev/null

tmp=$(mktemp -d)
# A white root, so that a window's first paint shows even when it is black.
Xvfb -displayfd 3 -screen 0 "${SCREEN:-1600x1000x24}" -nolisten tcp -wr -noreset \
  3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  sleep 0.1
done
[ -s "$tmp/display" ] || { echo "Xvfb did not start:" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }

echo "Lanternova $(git -C "$here" describe --always --dirty 2>/dev/null || echo '?') beside $(feh --version | head -1)"
DISPLAY=:$(head -1 "$tmp/display") "$here/build/bench/viewers" \
  --lanternova "$here/build/lanternova" --feh "$(command -v feh)" "$@"
