#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang under ASan and UBSan in their own build folder and runs
# each for a bounded time, a few at once. Installs nothing.
#   scripts/fuzz.sh [SECONDS] [TARGET...] [-- extra libFuzzer options...]
# SECONDS: how long each target runs (default 60). TARGET: a name of tests/fuzz/corpus/ (xml_reader,
# user_data, ...); all of them when none is named. `scripts/fuzz.sh --list` names them.
# QUORVEL_FUZZ_BUILD_DIR overrides the build folder (default: build-fuzz in the source tree);
# QUORVEL_FUZZ_JOBS how many targets run at once (default 4).
# Each target works on a corpus of its own, <build>/fuzz-corpus/<target>, seeded from tests/fuzz/corpus/<target>
# (the source tree is never written). Findings (crash-*, leak-*, timeout-*, oom-*) are written to
# <build>/fuzz-findings/<target>/ and the log to <build>/fuzz-logs/<target>.log. To keep a finding as a
# regression input, copy it into tests/fuzz/corpus/<target>/: the suite replays it from then on.
# Exits 1 when a target found something in this run (earlier findings are kept, and not counted again).
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_FUZZ_BUILD_DIR:-$src/build-fuzz}"
jobs="${QUORVEL_FUZZ_JOBS:-4}"
seconds=60
targets=()
extra=()

all_targets() {
  local dir
  for dir in "$src"/tests/fuzz/corpus/*/; do
    basename "$dir"
  done
}

while [ $# -gt 0 ]; do
  case "$1" in
    --list) all_targets; exit 0 ;;
    --) shift; extra=("$@"); break ;;
    -*) extra+=("$1") ;;
    ''|*[!0-9]*)
      if [ ! -d "$src/tests/fuzz/corpus/$1" ]; then
        echo "fuzz: no target '$1'; the targets are:" $(all_targets) >&2
        exit 2
      fi
      targets+=("$1") ;;
    *) seconds="$1" ;;
  esac
  shift
done
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(all_targets)
case "$jobs" in ''|*[!0-9]*|0) echo "fuzz: QUORVEL_FUZZ_JOBS must be a whole number above 0" >&2; exit 2 ;; esac

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz: clang is needed for libFuzzer but is not installed." >&2
  echo "fuzz: install it with:  sudo apt-get install clang" >&2
  exit 2
fi

# Coverage instrumentation for our own code; each fuzz program links libFuzzer's main.
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -Wno-unknown-warning-option" \
  -DQUORVEL_SANITIZE=address,undefined -DQUORVEL_FUZZ=ON -DQUORVEL_BUILD_BENCH=OFF >/dev/null
programs=()
for target in "${targets[@]}"; do
  programs+=("fuzz_$target")
done
cmake --build "$build" --target "${programs[@]}" -- -j3

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

run_target() {
  local target="$1" corpus="$build/fuzz-corpus/$1" findings="$build/fuzz-findings/$1"
  local dict="$src/tests/fuzz/$1.dict"
  [ -f "$dict" ] || dict="$src/tests/fuzz/xml.dict"
  mkdir -p "$corpus" "$findings"
  cp -n "$src/tests/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
  if [ "$target" = xml_reader ]; then
    cp -n "$src"/tests/fixtures/xml/* "$corpus"/ 2>/dev/null || true
  fi
  local began status=0
  began=$(date +%s)
  "$build/bin/fuzz_$target" "$corpus" -dict="$dict" \
    -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 "${extra[@]}" \
    >"$build/fuzz-logs/$target.log" 2>&1 || status=$?
  echo "$(( $(date +%s) - began )) $status" >"$build/fuzz-logs/$target.time"
}

mkdir -p "$build/fuzz-logs"
# Findings of earlier runs stay where they are; this run's are those newer than its stamp.
stamp="$build/fuzz-logs/.run-started"
touch "$stamp"
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, ${jobs} at once"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  echo "fuzz: $target started"
  run_target "$target" &
done
wait || true

failed=0
printf '%-20s %8s %12s %s\n' target seconds executions findings
for target in "${targets[@]}"; do
  log="$build/fuzz-logs/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  read -r time status <"$build/fuzz-logs/$target.time" || true
  found=$(find "$build/fuzz-findings/$target" -type f -newer "$stamp" | wc -l)
  printf '%-20s %8s %12s %s\n' "$target" "${time:--}" "${runs:--}" "$found"
  if [ "$found" -gt 0 ] || [ "${status:-1}" != 0 ]; then
    failed=1
    echo "fuzz: $target found something: see $log and $build/fuzz-findings/$target/" >&2
  fi
done
exit "$failed"
