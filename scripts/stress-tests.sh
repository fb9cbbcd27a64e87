#!/usr/bin/env bash
# Runs the whole test suite again and again under load, to show it passes on a busy machine and not by luck.
#   scripts/stress-tests.sh [BUILD_DIR] [RUNS] [ctest arguments...]
# BUILD_DIR (default: build-tests) must hold a finished build (scripts/test.sh or scripts/build.sh makes one).
# Each run is `ctest -j8` inside a private D-Bus session, with four busy loops beside it for its whole length
# (QUORVEL_STRESS_JOBS and QUORVEL_STRESS_LOAD change the eight and the four). RUNS defaults to 5. Prints one
# line a run (passed, failed, seconds, the failing tests) and a summary; the exit status is 0 only when every
# run passed. Each run's ctest output is kept in BUILD_DIR/stress/run-N.log.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$src/build-tests}"
runs="${2:-5}"
shift 2 || shift $# || true
jobs="${QUORVEL_STRESS_JOBS:-8}"
load="${QUORVEL_STRESS_LOAD:-4}"

if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "stress: $build holds no build; run scripts/test.sh or scripts/build.sh first" >&2
  exit 2
fi

busy=()
stop_load() {
  for pid in "${busy[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  busy=()
}
trap stop_load EXIT

export QT_QPA_PLATFORM=offscreen
mkdir -p "$build/stress"
failed_runs=0
for run in $(seq 1 "$runs"); do
  for _ in $(seq 1 "$load"); do
    (while :; do :; done) &
    busy+=("$!")
  done
  log="$build/stress/run-$run.log"
  start=$(date +%s)
  status=0
  (cd "$build" && dbus-run-session -- ctest --output-on-failure -j "$jobs" "$@") >"$log" 2>&1 || status=$?
  seconds=$(($(date +%s) - start))
  stop_load
  summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary")
  failing=$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' | sed -E 's/^\s+[0-9]+ - //' \
    | tr '\n' ';' || true)
  echo "run $run: ${summary}; ${seconds} s${failing:+; failed: $failing}"
  if [ "$status" -ne 0 ]; then
    failed_runs=$((failed_runs + 1))
  fi
done
echo "stress: $((runs - failed_runs)) of $runs runs passed (ctest -j$jobs beside $load busy loops)"
[ "$failed_runs" -eq 0 ]
