#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset, clang) and runs each for a bounded time on its seed
# corpus. A crash, a leak or a broken round trip stops the run with the input that caused it.
# Usage: scripts/run_fuzz.sh [SECONDS_PER_TARGET]   (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# target, then its seed directories and options (new inputs go to a scratch directory, so the
# committed corpora change only by hand).
run() {
  local target="$1"
  shift
  mkdir -p "$work/$target"
  echo "fuzz: $target for ${seconds}s"
  if ! (cd "$work" && "$OLDPWD/build/fuzz/fuzz/$target" -max_total_time="$seconds" \
          -rss_limit_mb=2048 -print_final_stats=1 "$work/$target" "$@" >"$work/$target.log" 2>&1); then
    tail -n 60 "$work/$target.log" >&2
    mkdir -p build/fuzz/crashes
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* build/fuzz/crashes/ 2>/dev/null || true
    echo "fuzz: $target failed; the input is kept in build/fuzz/crashes/" >&2
    return 1
  fi
  grep -E '^stat::number_of_executed_units' "$work/$target.log" || true
}

run gauge_config_fuzz "$PWD/tests/velmorine/gauge/corpus" "$PWD/assets/text"
run net_message_fuzz
run scene_loader_fuzz "$PWD/fuzz/scene_corpus" -dict="$PWD/fuzz/scene_json.dict"
run replay_file_fuzz "$PWD/fuzz/replay_corpus"
