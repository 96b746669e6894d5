#!/usr/bin/env bash
# Velmorine's two commands (see README.md):
#   ./run.sh         set up, build and start the game (a window when there is a display,
#                    otherwise a headless demo race that prints its result)
#   ./run.sh test    set up, build and run the whole test suite (with CI set: -Werror, and the
#                    suite again under the sanitizers)
set -euo pipefail
cd "$(dirname "$0")"
mode="${1:-play}"
preset=default
[[ -n "${CI:-}" ]] && preset=ci

scripts/setup.sh "$preset"
bin="build/$preset/app/velmorine"

case "$mode" in
  test)
    ctest --preset "$preset" -j "$(nproc)" --timeout 600
    # CI also builds and runs everything under the address and undefined-behaviour sanitizers.
    if [[ -n "${CI:-}" ]]; then
      scripts/setup.sh asan
      # The content targets replay every mission several times over: they check the missions'
      # tuning, not memory, and the mission tests already drive the same code under the sanitizers.
      ctest --preset asan -j "$(nproc)" --timeout 900 --label-exclude content
    fi
    ;;
  play)
    shift || true
    if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
      exec "$bin" play "$@"
    else
      echo "No display found: running a headless demo race."
      exec "$bin" race --car Lamborghini --level 0 --driver autopilot --json "$@"
    fi
    ;;
  *)
    echo "usage: ./run.sh [test]" >&2
    exit 2
    ;;
esac
