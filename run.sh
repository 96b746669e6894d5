#!/usr/bin/env bash
# Velmorine's two commands (see README.md):
#   ./run.sh         set up, build and start the game (a window when there is a display,
#                    otherwise a headless demo race that prints its result)
#   ./run.sh test    set up, build and run the whole test suite (with CI set: -Werror, the format
#                    and tidy checks, the suite again under the sanitizers, and the fuzz targets)
set -euo pipefail
cd "$(dirname "$0")"
mode="${1:-play}"
preset=default
[[ -n "${CI:-}" ]] && preset=ci

scripts/setup.sh "$preset"
bin="build/$preset/app/velmorine"

case "$mode" in
  test)
    if [[ -z "${CI:-}" ]]; then
      exec ctest --preset "$preset" -j "$(nproc)" --timeout 600
    fi
    # CI also checks the habits (formatting, tidy), runs the whole suite again under the address
    # and undefined-behaviour sanitizers, the threaded tests under the thread sanitizer, and each
    # fuzz target for a bounded time. A failed pass does not stop the others, so one run shows
    # every failure; each prints its time, as the whole run has a budget (CONTRIBUTING.md).
    echo "ci pass build: ok in ${SECONDS} s"
    failed=()
    pass() {
      local name="$1" start=$SECONDS status=ok
      shift
      "$@" || { status=FAILED; failed+=("$name"); }
      echo "ci pass $name: $status in $((SECONDS - start)) s"
    }
    # A suite's failed tests run once more, and the log names them: a fault that repeats still
    # fails the pass, one that does not (a datagram lost on a loaded machine, the leak checker
    # crashing while it stops a window test's driver threads at exit) is shown rather than hidden.
    suite() {
      ctest "$@" && return 0
      echo "ci: the failed tests above, once more:" >&2
      ctest "$@" --rerun-failed --output-on-failure --no-tests=error
    }
    export -f suite
    pass test suite --preset ci -j "$(nproc)" --timeout 600
    pass format scripts/check_format.sh
    pass tidy scripts/check_tidy.sh build/ci
    # The content targets replay every mission several times over: they check the missions'
    # tuning, not memory, and the mission tests already drive the same code under the sanitizers.
    pass asan bash -c 'scripts/setup.sh asan &&
      suite --preset asan -j "$(nproc)" --timeout 900 --label-exclude content'
    pass tsan bash -c 'scripts/setup.sh tsan &&
      suite --preset tsan -j "$(nproc)" --timeout 900 --no-tests=error'
    pass fuzz scripts/run_fuzz.sh 20
    if ((${#failed[@]})); then
      echo "ci: failed passes: ${failed[*]}" >&2
      exit 1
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
