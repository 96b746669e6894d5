#!/usr/bin/env bash
# Runs every asset generator in tools/ of a source tree, rewriting its assets/ in place.
# Usage: scripts/regenerate_assets.sh [ROOT]   (default: this checkout)
# A generator is tools/make_*.py (run with no arguments, it writes into the tree it sits in) or
# tools/make_*.sh. Tools listed in `takes_input` below need input files and are not run.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
takes_input=(make_scenes_calibrate.py)  # measures race results; its output is committed input

log=$(mktemp)
trap 'rm -f "$log"' EXIT
shopt -s nullglob
for tool in "$root"/tools/make_*.py "$root"/tools/make_*.sh; do
  name=$(basename "$tool")
  [[ " ${takes_input[*]} " == *" $name "* ]] && continue
  case "$name" in
    *.py) runner=python3 ;;
    *.sh) runner=sh ;;
  esac
  if ! "$runner" "$tool" >"$log" 2>&1; then
    cat "$log" >&2
    echo "regenerate_assets: $name failed" >&2
    exit 1
  fi
done
