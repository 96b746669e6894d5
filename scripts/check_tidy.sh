#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the game's and the engine's sources and fails on any finding.
# Usage: scripts/check_tidy.sh [BUILD_DIR] [FILE...]
#   BUILD_DIR holds compile_commands.json (default build/ci, configured if missing);
#   FILEs narrow the run to those sources (default: every source under src/ and app/).
# Tests, benchmarks and fuzz targets are left out: they are checked by the compiler and the
# sanitizers, and tidy over them would double the time of the pass for little.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build/ci}"
shift || true
tidy="${CLANG_TIDY:-clang-tidy-14}"
if ! command -v "$tidy" >/dev/null; then
  echo "check_tidy: $tidy not found (it is in scripts/packages.txt)" >&2
  exit 1
fi
if [[ ! -f "$build_dir/compile_commands.json" ]]; then
  cmake --preset ci >/dev/null
fi

if (($#)); then
  files=("$@")
else
  mapfile -t files < <(python3 - "$build_dir/compile_commands.json" "$PWD" <<'PY'
import json, os, sys
root = sys.argv[2]
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if path.startswith(("src/", "app/")) and path not in seen:
        seen.add(path)
        print(path)
PY
)
fi

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# One process per file; --quiet keeps the output to the findings themselves. The compiler's own
# warnings are the compiler's to check: clang reads -Wshadow and -Wconversion more widely than
# gcc (fields shadowed in lambdas, sign changes), so those two stay gcc's.
if ! printf '%s\n' "${files[@]}" |
    xargs -P "${JOBS:-$(nproc)}" -I{} sh -c '"$0" --quiet --extra-arg=-Wno-shadow \
      --extra-arg=-Wno-sign-conversion -p "$1" "$2" 2>/dev/null || { echo "in $2"; exit 1; }' \
      "$tidy" "$build_dir" {} >"$log"; then
  grep -v '^[0-9]* warnings generated' "$log" >&2 || true
  echo "check_tidy: findings above (fix them, or say why in a NOLINT comment)" >&2
  exit 1
fi
echo "check_tidy: ${#files[@]} files clean"
