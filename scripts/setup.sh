#!/usr/bin/env bash
# Installs missing Debian packages, then configures and builds Velmorine.
# Usage: scripts/setup.sh [PRESET]   (default preset: "default"; "ci" adds -Werror)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done < scripts/packages.txt

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    echo "Velmorine needs these Debian packages. Install them, then run this command again:"
    echo "  sudo apt-get install ${missing[*]}"
    exit 1
  fi
fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
