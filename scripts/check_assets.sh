#!/usr/bin/env bash
# Checks that the generators in tools/ reproduce the committed assets byte for byte: runs them
# all on a scratch copy of tools/ and assets/ and compares the copy with the original.
# Usage: scripts/check_assets.sh [ROOT]   (default: this checkout)
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$root/tools" "$root/assets" "$scratch/"
"$root/scripts/regenerate_assets.sh" "$scratch"
if ! diff -rq "$root/assets" "$scratch/assets"; then
  echo "check_assets: the generators in tools/ do not reproduce assets/;" \
    "run scripts/regenerate_assets.sh and commit the result" >&2
  exit 1
fi
echo "check_assets: all generated assets match"
