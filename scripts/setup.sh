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
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-translations-l10n libgl-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libopenjp2-7-dev libjpeg-turbo-progs libtiff-dev libwmf-dev
  fonts-liberation2 fonts-urw-base35
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
)
# shellcheck source=scripts/install-packages.sh
source "$here/scripts/install-packages.sh"
install_packages "${packages[@]}"

cmake -S "$here" -B "$here/$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@"
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$here/$build_dir" -j "$jobs"
