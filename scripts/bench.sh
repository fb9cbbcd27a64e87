#!/usr/bin/env bash
# Builds the benchmarks in Release (no sanitizers) in a build folder of their own and runs every one of them.
#   scripts/bench.sh [BUILD_DIR] [Google Benchmark arguments...]
#   e.g. scripts/bench.sh "" --benchmark_filter=Pool       (BUILD_DIR defaults to build-bench in the source tree)
# Each program prints its figures beside its plain baseline and, at the end, each aim it states with "met" or
# "MISSED" (bench/BenchAims.h); a missed aim or a failed program makes the script end non-zero. The programs run with
# a throw-away home and runtime folder, so they never read or write the user's own settings and data.
# Each program's heading gives the load average it started at (the one-minute figure of /proc/loadavg); at 1 or
# more the machine was not quiet (another build or program was running), the heading says "LOADED", and so does the
# summary at the end, so that no figure from a loaded run passes for a quiet one. Each program itself lifts the load
# average for a while after it ends (the figure decays over minutes), so before each one the script waits up to
# QUORVEL_BENCH_SETTLE seconds (default 120; 0 waits not at all) for it to fall under 1 again. QUORVEL_BUILD_JOBS sets
# the build's parallel jobs (default: every CPU).
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-}"
build="${build:-$src/build-bench}"
shift || true

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_SANITIZE= \
  -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=ON
cmake --build "$build" -j "${QUORVEL_BUILD_JOBS:-$(nproc)}" --target quorvel_benchmarks

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/home/.config" \
  XDG_DATA_HOME="$scratch/home/.local/share" XDG_CACHE_HOME="$scratch/home/.cache"
export QT_QPA_PLATFORM=offscreen LC_ALL=C TZ=UTC

echo "machine: $(uname -srm); $(nproc) CPUs; $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
# The one-minute load average now, and whether it makes the machine a loaded one (1 or more).
load_now() { cut -d' ' -f1 /proc/loadavg; }
is_loaded() { awk -v load="$1" 'BEGIN { exit !(load >= 1) }'; }

# Waits (at most the settle time) until the load average is under 1: the last program's own load has gone.
settle() {
  local waited=0
  while is_loaded "$(load_now)" && [ "$waited" -lt "${QUORVEL_BENCH_SETTLE:-120}" ]; do
    sleep 5
    waited=$((waited + 5))
  done
}

status=0
summary=()
for program in "$build"/bin/bench_*; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  settle
  load="$(load_now)"
  note="quiet"
  if is_loaded "$load"; then
    note="LOADED: not a quiet run"
  fi
  echo
  echo "== $name (load average $load at its start; $note)"
  result="aims met"
  "$program" "$@" || { status=1; result="an aim MISSED or a benchmark failed"; }
  summary+=("$name: load $load at start ($note); $result")
done
echo
echo "Summary (the load average each program started at):"
for line in "${summary[@]}"; do
  echo "  $line"
done
exit "$status"
