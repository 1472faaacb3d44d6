#!/usr/bin/env bash
# Every kind of picture file the loader has to get right, through the Release
# build's loader, each in a process of its own: what shows, wall and processor
# time, peak memory, and for a picture that must show the largest difference
# from a reference decode (ImageMagick, djpeg, opj_decompress at the same
# resolution), in levels of 255. With --before, the same for another build
# (its bench/loader) beside it. Installs the tools that make and check the
# files (ImageMagick, the JPEG, JPEG 2000 and TIFF tools, Python 3).
# Usage: bench/kinds/run.sh [--dir DIR] [--before BUILD_DIR]
#   --dir DIR     makes the files there and keeps them (default: a folder in /tmp)
#   --before DIR  a build folder of another version, its bench/loader built
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=/tmp/lanternova-kinds
before=
while [ $# -gt 0 ]; do
  case $1 in
    --dir) dir=$2; shift 2 ;;
    --before) before=$2; shift 2 ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
# shellcheck source=scripts/install-packages.sh
source "$here/scripts/install-packages.sh"
install_packages imagemagick libjpeg-turbo-progs libopenjp2-tools libtiff-tools python3
"$here/scripts/setup.sh" build Release -DLNV_TESTS=OFF >/dev/null

# Debian's ImageMagick policy refuses pictures this large and the plasma that
# draws them; a policy of our own lifts that for these runs only.
policy=$(mktemp -d)
trap 'rm -rf "$policy"' EXIT
printf '<policymap>\n  <policy domain="resource" name="area" value="4GP"/>\n  <policy domain="resource" name="width" value="64KP"/>\n  <policy domain="resource" name="height" value="64KP"/>\n  <policy domain="resource" name="memory" value="8GiB"/>\n  <policy domain="resource" name="map" value="16GiB"/>\n  <policy domain="resource" name="disk" value="64GiB"/>\n</policymap>\n' >"$policy/policy.xml"
export MAGICK_CONFIGURE_PATH=$policy

mkdir -p "$dir"
python3 "$here/bench/kinds/make-kinds.py" "$dir"
mapfile -t names < <(cut -f1 "$dir/kinds.txt")
files=("${names[@]/#/$dir/}")

table() {  # build folder, folder for the pictures read
  mkdir -p "$2"
  "$1/bench/loader" --save "$2" "${files[@]}"
}

# The largest difference of our picture from the reference decode, in levels.
difference() {  # name, how, our picture
  local name=$1 how=$2 ours=$3 ref="$dir/ref-$1.png" size width
  [ -n "$how" ] && [ -f "$ours" ] || { echo "-"; return; }
  size=$(identify -format '%wx%h' "$ours")
  case $how in
    opj)
      # The same resolution level as ours: the full width halved until it is ours.
      local full r=0
      width=${size%x*}
      full=$(opj_dump -i "$dir/$name" 2>/dev/null | sed -n 's/^[[:space:]]*x1=\([0-9]*\), y1=.*/\1/p' | head -1)
      while [ -n "$full" ] && [ $(((full + (1 << r) - 1) >> r)) -gt "$width" ]; do r=$((r + 1)); done
      opj_decompress -i "$dir/$name" -o "$ref" -r "$r" >/dev/null 2>&1 ;;
    djpeg) djpeg -outfile "$ref.ppm" "$dir/$name" 2>/dev/null; convert "$ref.ppm" "$ref"; rm -f "$ref.ppm" ;;
    convert) convert "$dir/$name[0]" -background white -flatten -depth 8 "$ref" ;;
  esac
  if [ "$(identify -format '%wx%h' "$ref" 2>/dev/null)" != "$size" ]; then
    echo "reference is $(identify -format '%wx%h' "$ref" 2>/dev/null || echo none)"
  else
    compare -metric PAE "$ours" "$ref" null: 2>&1 | sed -n 's/^\([0-9.e+]*\) .*/\1/p' |
      awk '{ printf "%.0f\n", $1 / 257 }'
  fi
  rm -f "$ref"
}

after=$(mktemp -d)
echo "## $(git -C "$here" describe --always --dirty)"
table "$here/build" "$after/read" >"$after/table"
if [ -n "$before" ]; then
  table "$before" "$after/before" >"$after/before-table"
fi
python3 - "$dir/kinds.txt" "$after/table" "${before:+$after/before-table}" <<'EOF' >"$after/rows"
import sys
kinds = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
def rows(path):
    out = {}
    for line in open(path):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == 6 and cells[0] not in ("file", "---"):
            out[cells[0]] = cells
    return out
after = rows(sys.argv[2])
before = rows(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] else {}
for name, what, how in kinds:
    a = after.get(name, [name, "", "?", "", "", ""])
    b = before.get(name)
    print("\t".join([name, what, how] + ([b[2], b[4], b[5]] if b else []) + [a[2], a[4], a[5]]))
EOF
if [ -n "$before" ]; then
  echo "| file | kind | before: what shows | CPU s | peak MB | after: what shows | CPU s | peak MB | levels from the reference |"
  echo "|---|---|---|---|---|---|---|---|---|"
else
  echo "| file | kind | what shows | CPU s | peak MB | levels from the reference |"
  echo "|---|---|---|---|---|---|"
fi
while IFS=$'\t' read -r name what how rest; do
  diff=$(difference "$name" "$how" "$after/read/$name.png")
  echo "| $name | $what | ${rest//$'\t'/ | } | $diff |"
done <"$after/rows"
rm -rf "$after"
