#!/usr/bin/env bash
# Configures and builds Quorvel.
#   scripts/build.sh [BUILD_DIR] [extra cmake arguments...]
# QUORVEL_SANITIZE=address,undefined (or thread) in the environment builds with those sanitizers;
# QUORVEL_BUILD_TARGETS="a b" builds only those targets (default: everything).
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$src/build}"
shift || true
build_type="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DQUORVEL_SANITIZE="${QUORVEL_SANITIZE:-}" "$@"
targets=()
for t in ${QUORVEL_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
