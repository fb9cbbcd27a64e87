#!/usr/bin/env bash
# Builds the benchmarks in Release (no sanitizers) in a build folder of their own and runs every one of them.
#   scripts/bench.sh [BUILD_DIR] [Google Benchmark arguments...]
#   e.g. scripts/bench.sh "" --benchmark_filter=Pool       (BUILD_DIR defaults to build-bench in the source tree)
# Each program prints its figures beside its plain baseline and, at the end, each aim it states with "met" or
# "MISSED" (bench/BenchAims.h); a missed aim or a failed program makes the script end non-zero. The programs run with
# a throw-away home and runtime folder, so they never read or write the user's own settings and data.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-}"
build="${build:-$src/build-bench}"
shift || true

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_SANITIZE= \
  -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)" --target quorvel_benchmarks

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/home/.config" \
  XDG_DATA_HOME="$scratch/home/.local/share" XDG_CACHE_HOME="$scratch/home/.cache"
export QT_QPA_PLATFORM=offscreen LC_ALL=C TZ=UTC

echo "machine: $(uname -srm); $(nproc) CPUs; $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
status=0
for program in "$build"/bin/bench_*; do
  [ -x "$program" ] || continue
  echo
  echo "== $(basename "$program")"
  "$program" "$@" || status=1
done
exit "$status"
