#!/usr/bin/env bash
# Builds the saved-file reader's libFuzzer target with clang in its own build folder and runs it for a
# bounded time. Installs nothing.
#   scripts/fuzz-xml.sh [SECONDS] [extra libFuzzer options...]
# QUORVEL_FUZZ_BUILD_DIR overrides the build folder (default: build-fuzz in the source tree).
# Findings (crash-*, leak-*, timeout-*) are written to <build>/fuzz-findings/.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="${QUORVEL_FUZZ_BUILD_DIR:-$src/build-fuzz}"

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz-xml: clang is needed for libFuzzer but is not installed." >&2
  echo "fuzz-xml: install it with:  sudo apt-get install clang" >&2
  exit 2
fi
case "$seconds" in
  ''|*[!0-9]*) echo "fuzz-xml: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

# Coverage instrumentation for our own code; the fuzz target itself links libFuzzer's main.
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -Wno-unknown-warning-option" \
  -DQUORVEL_SANITIZE=address,undefined -DQUORVEL_FUZZ=ON -DQUORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_xml_reader

# A working corpus of our own, seeded with the XML fixtures; the source tree is never written.
corpus="$build/fuzz-corpus/xml"
findings="$build/fuzz-findings"
mkdir -p "$corpus" "$findings"
cp -n "$src"/tests/fixtures/xml/* "$corpus"/ 2>/dev/null || true

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
exec "$build/bin/fuzz_xml_reader" "$corpus" \
  -dict="$src/tests/fuzz/xml.dict" \
  -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$@"
