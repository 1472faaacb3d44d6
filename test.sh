#!/usr/bin/env bash
# Sets up and builds a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer,
# then runs the whole test suite.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/setup.sh" build-test Debug -DLNV_SANITIZE=ON
cd "$here/build-test"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@"
