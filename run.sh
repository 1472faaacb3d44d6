#!/usr/bin/env bash
# Sets up, builds and starts Lanternova. Arguments go to the program; without
# any it opens the sample pictures in samples/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/setup.sh" build RelWithDebInfo -DLNV_TESTS=OFF
if [ $# -eq 0 ]; then
  [ -d "$here/samples" ] || "$here/build/make-samples" "$here/samples"
  set -- "$here/samples"
fi
exec "$here/build/lanternova" "$@"
