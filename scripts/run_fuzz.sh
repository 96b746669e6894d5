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

# Runs one target on a scratch corpus (so the committed seeds change only by hand) and its seeds.
run() {
  local target="$1" binary="$PWD/build/fuzz/fuzz/$1"
  shift
  if [[ ! -x "$binary" ]]; then
    echo "fuzz: $target is not built: add it to the fuzz build preset in CMakePresets.json" >&2
    return 1
  fi
  mkdir -p "$work/$target"
  echo "fuzz: $target for ${seconds}s"
  if ! (cd "$work" && "$binary" -max_total_time="$seconds" -rss_limit_mb=2048 \
          -print_final_stats=1 "$work/$target" "$@" >"$work/$target.log" 2>&1); then
    tail -n 60 "$work/$target.log" >&2
    mkdir -p build/fuzz/crashes
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* build/fuzz/crashes/ 2>/dev/null || true
    echo "fuzz: $target failed; the input is kept in build/fuzz/crashes/" >&2
    return 1
  fi
  grep -E '^stat::number_of_executed_units' "$work/$target.log" || true
}

# Every target in fuzz/ runs; the ones with seeds or a dictionary get them here.
status=0
for source in fuzz/*_fuzz.cpp; do
  target="$(basename "$source" .cpp)"
  case "$target" in
    gauge_config_fuzz) extra=("$PWD/tests/velmorine/gauge/corpus" "$PWD/assets/text") ;;
    scene_loader_fuzz | json_parse_fuzz) extra=("$PWD/fuzz/scene_corpus" -dict="$PWD/fuzz/scene_json.dict") ;;
    replay_file_fuzz) extra=("$PWD/fuzz/replay_corpus") ;;
    *) extra=() ;;
  esac
  run "$target" "${extra[@]}" || status=1
done
exit "$status"
