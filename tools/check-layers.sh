#!/usr/bin/env bash
# Fails when a source file includes a header from a layer above its own. The
# layers, top to bottom: app, lang, view, transitions, imaging, platform; lang
# sits beside the picture layers and may use only platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
declare -A allowed=(
  [platform]="platform"
  [imaging]="imaging platform"
  [transitions]="transitions imaging platform"
  [view]="view transitions imaging platform"
  [lang]="lang platform"
  [app]="app lang view transitions imaging platform"
)
status=0
for layer in "${!allowed[@]}"; do
  [ -d "$root/$layer" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
    [ -n "${allowed[$target]+x}" ] || continue  # not one of our layers (generated or third-party)
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "${file#$root/}:$line: $layer/ includes from $target/, a layer above it" >&2
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$root/$layer" --include='*.h' --include='*.cpp' || true)
done
[ $status -eq 0 ] && echo "Layers: every include runs downward."
exit $status
