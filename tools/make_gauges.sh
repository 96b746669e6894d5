#!/bin/sh
# Builds tools/make_gauges.cpp and redraws the gauge images into assets/textures/.
# Usage: tools/make_gauges.sh [FONT_DIR]   (default: the DejaVu fonts of fonts-dejavu-core)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
${CXX:-c++} -std=c++20 -O2 -Wall -Wextra -isystem /usr/include/stb "$root/tools/make_gauges.cpp" \
  -o "$work/make_gauges"
mkdir -p "$root/assets/textures"
"$work/make_gauges" "$root/assets/textures" "$@"
