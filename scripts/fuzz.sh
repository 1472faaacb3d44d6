#!/usr/bin/env bash
# Builds the decoder fuzz targets with clang and libFuzzer in build-fuzz/ and runs
# each for a bounded time over a corpus seeded from the test pictures.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Not part of the test suite or CI. Crashes, leaks and timeouts are written to
# build-fuzz/findings/; the script lists the ones a run leaves and then fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(jpeg png jpeg2000 tga qt pcx fax wmf tiff)

packages=(clang-14 libclang-rt-14-dev cmake ninja-build pkg-config qt6-base-dev libjpeg62-turbo-dev libpng-dev
          libopenjp2-7-dev qt6-image-formats-plugins libtiff-dev libwmf-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="$here/build-fuzz"
cmake -S "$here/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j 4

seeds() {
  case "$1" in
    jpeg) ls "$here"/tests/data/pictures/*.jp{g,eg,e} "$here"/tests/data/broken/*.jpg "$here"/tests/data/bombs/*.jpg ;;
    png) ls "$here"/tests/data/pictures/*.png "$here"/tests/data/broken/*.png "$here"/tests/data/bombs/*.png ;;
    jpeg2000) ls "$here"/tests/data/pictures/*.{jp2,j2k,jpc} "$here"/tests/data/broken/*.{jp2,j2k} ;;
    tga) ls "$here"/tests/data/pictures/*.{tga,vda,icb,targa} "$here"/tests/data/broken/*.tga "$here"/tests/data/bombs/*.tga ;;
    pcx) ls "$here"/tests/data/pictures/*.pcx "$here"/tests/data/broken/*.pcx "$here"/tests/data/bombs/*.pcx ;;
    fax) ls "$here"/tests/data/pictures/*.{fax,g3n,g3f} "$here"/tests/data/broken/*.{fax,g3n,g3f} ;;
    wmf) ls "$here"/tests/data/pictures/*.wmf "$here"/tests/data/broken/*.wmf "$here"/tests/data/bombs/*.wmf ;;
    tiff) ls "$here"/tests/data/pictures/*.tif* "$here"/tests/data/broken/*.tif* "$here"/tests/data/bombs/*.tif ;;
    qt) ;;  # seeded below with the format byte in front
  esac 2>/dev/null || true
}

mkdir -p "$build/findings"
findings() { ls -1 "$build/findings" | grep -E "^$1-(crash|leak|timeout|oom)-" || true; }
status=0
left=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  if [ "$t" = qt ]; then
    i=0
    for f in bmp:0 gif:1 ico:2 cur:3 ppm:4 pgm:4 pbm:4 tif:5; do
      ext=${f%%:*}; byte=${f##*:}
      for src in "$here"/tests/data/pictures/*."$ext" "$here"/tests/data/broken/*."$ext"; do
        [ -e "$src" ] || continue
        { printf "\\x$(printf %02x "$byte")"; cat "$src"; } > "$corpus/seed$((i++))"
      done
    done
  else
    for src in $(seeds "$t"); do cp "$src" "$corpus/"; done
  fi
  before=$(findings "$t")
  echo "== fuzz_$t for ${seconds}s"
  if ! (cd "$build/findings" && QT_QPA_PLATFORM=offscreen "$build/fuzz_$t" "$corpus" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$t-" 2>"$build/fuzz_$t.log"); then
    echo "fuzz_$t stopped on a finding: see $build/fuzz_$t.log"
    status=1
  fi
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ *DONE)" "$build/fuzz_$t.log" || true
  # A finding can also be written by a process the target forks.
  while IFS= read -r f; do
    [ -n "$f" ] && left+=("$build/findings/$f")
  done < <(comm -13 <(echo "$before") <(findings "$t"))
done
if [ ${#left[@]} -gt 0 ]; then
  echo "Findings of this run:"
  printf '  %s\n' "${left[@]}"
  status=1
fi
exit $status
