#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over our C++ sources, using a build folder's compile commands.
#   scripts/tidy.sh [BUILD_DIR] [file regex...]     e.g. scripts/tidy.sh build 'core/QVMediaItem\.cpp$'
#   scripts/tidy.sh BUILD_DIR --changed [BASE]      only the sources changed since BASE (CI), findings fail
# Builds BUILD_DIR (default: build) first when it has no compile_commands.json, since generated headers are
# needed. Without --changed it prints the findings for a person to judge.
# --changed takes the .cpp files changed since BASE (default: QUORVEL_TIDY_BASE, else where HEAD left main, else
# HEAD~1), and for a changed header the source of the same name; so CI spends seconds, not the whole tree.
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

# Every product folder, the tests and the benchmarks; not the generated moc files in the build folder.
folders='platform|core|plugins|daemon|app|mainwindow|views|playback|slideshow|export|tools|tests|bench'
if [ "${1:-}" = "--changed" ]; then
  base="${2:-${QUORVEL_TIDY_BASE:-}}"
  if [ -z "$base" ]; then
    base="$(git -C "$src" merge-base HEAD main 2>/dev/null || true)"
    if [ -z "$base" ] || [ "$base" = "$(git -C "$src" rev-parse HEAD)" ]; then
      base="$(git -C "$src" rev-parse --verify --quiet HEAD~1 || true)"
    fi
  fi
  if [ -z "$base" ]; then
    echo "tidy: nothing to compare with; no file checked"
    exit 0
  fi
  files=()
  declare -A seen=()
  while IFS= read -r path; do
    case "$path" in
      *.cpp) candidate="$path" ;;
      *.h) candidate="${path%.h}.cpp" ;;
      *) continue ;;
    esac
    if [ -z "${seen[$candidate]:-}" ] && [[ "$candidate" =~ ^($folders)/ ]] && [ -f "$src/$candidate" ] \
      && grep -q "\"file\": \"$src/$candidate\"" "$build/compile_commands.json"; then
      seen[$candidate]=1
      files+=("$candidate")
    fi
  done < <(git -C "$src" diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h')
  if [ "${#files[@]}" -eq 0 ]; then
    echo "tidy: no changed source since $(git -C "$src" rev-parse --short "$base")"
    exit 0
  fi
  echo "tidy: ${#files[@]} changed source(s) since $(git -C "$src" rev-parse --short "$base")"
  # A finding fails the run here, so none creeps into a file a change touches.
  printf '%s\n' "${files[@]/#/$src/}" | xargs -P "$(nproc)" -n 1 clang-tidy --quiet -p "$build" \
    --warnings-as-errors='*' --extra-arg=-Wno-unknown-warning-option
  exit 0
else
  regex=("$@")
  if [ "${#regex[@]}" -eq 0 ]; then
    regex=("^$src/($folders)/.*\.cpp$")
  fi
fi
# The compile commands are GCC's; clang-tidy does not know some of its warning options.
run-clang-tidy -quiet -p "$build" -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option "${regex[@]}"
