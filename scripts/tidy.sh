#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over our C++ sources, using a build folder's compile commands.
#   scripts/tidy.sh [BUILD_DIR] [file regex...]     e.g. scripts/tidy.sh build 'core/QVMediaItem\.cpp$'
# Builds BUILD_DIR (default: build) first when it has no compile_commands.json, since generated headers are
# needed. Not part of CI yet: it prints the findings for a person to judge.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-}"
build="${build:-$src/build}"
shift || true

if ! command -v run-clang-tidy >/dev/null 2>&1 || ! command -v clang-tidy >/dev/null 2>&1; then
  echo "tidy: clang-tidy is not installed; install it with:  sudo apt-get install clang-tidy" >&2
  exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
  bash "$src/scripts/build.sh" "$build"
fi

# Our own sources only: not the generated moc files in the build folder.
regex=("$@")
if [ "${#regex[@]}" -eq 0 ]; then
  regex=("^$src/(platform|core|plugins|daemon|app|tools|tests|bench)/.*\.cpp$")
fi
# The compile commands are GCC's; clang-tidy does not know some of its warning options.
run-clang-tidy -quiet -p "$build" -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option "${regex[@]}"
