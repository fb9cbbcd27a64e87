#!/usr/bin/env bash
# Builds Quorvel with ThreadSanitizer in a build folder of its own and runs the tests there.
#   scripts/tsan.sh [BUILD_DIR] [ctest arguments...]      e.g. scripts/tsan.sh "" -R pools_
# QUORVEL_TSAN_TARGETS="target ..." builds only those targets (default: everything but the benchmarks).
# Qt and GLib are not instrumented: the checker is told to ignore what they do themselves
# (ignore_noninstrumented_modules), and the engine hands data between threads only through its own mutexes and
# atomics (its queued Qt calls carry none), so what it reports is ours.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-}"
build="${build:-$src/build-tsan}"
shift || true

bash "$src/scripts/install-deps.sh"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=thread -DQUORVEL_BUILD_BENCH=OFF
if [ -n "${QUORVEL_TSAN_TARGETS:-}" ]; then
  # shellcheck disable=SC2086 # a list of target names
  cmake --build "$build" -j "$(nproc)" --target $QUORVEL_TSAN_TARGETS
else
  cmake --build "$build" -j "$(nproc)"
fi

export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1}"
cd "$build"
# Some kernels place mappings where the checker does not expect them; without address randomisation it runs.
run=()
if command -v setarch >/dev/null 2>&1 && setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
"${run[@]}" dbus-run-session -- ctest --output-on-failure -j "$(nproc)" "$@"
