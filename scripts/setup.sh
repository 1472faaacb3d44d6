#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages) and configures and builds
# the project. Usage: scripts/setup.sh BUILD_DIR BUILD_TYPE [extra CMake arguments]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:?build folder}
build_type=${2:?build type}
shift 2

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libopenjp2-7-dev libjpeg-turbo-progs libtiff-dev libwmf-dev
  fonts-liberation2
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=(); elif command -v sudo >/dev/null; then sudo=(sudo); else
    echo "Missing packages and no root rights to install them: ${missing[*]}" >&2; exit 1; fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$here/$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@"
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$here/$build_dir" -j "$jobs"
