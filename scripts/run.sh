#!/usr/bin/env bash
# Sets up a Debian machine, builds Quorvel and starts it, with the site simulator standing in for the five sites.
#   scripts/run.sh [quorvel arguments...]
# It builds only what it starts (the program, its plug-ins, the daemon, the update helpers and the simulator; no
# tests or benchmarks). The simulator runs on 127.0.0.1 for as long as the program runs, on port 47365 every time
# (a free one, with a warning, when that port is taken), so that the items downloaded in one run are recognised in
# the next; the program is aimed at it for this run only (your saved settings are not changed). To use real
# servers, set them in the settings file and start build/bin/quorvel yourself.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$src/build}"
if [ "${QUORVEL_SKIP_BUILD:-}" != 1 ]; then
  bash "$src/scripts/install-deps.sh"
  QUORVEL_BUILD_TARGETS=quorvel_demo bash "$src/scripts/build.sh" "$build"
fi

work="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The simulator prints its address, then one "Key=Value" setting a line that aims the plug-ins at it.
"$build/bin/quorvel-sitesim" > "$work/sitesim.out" &
sim_pid=$!
for _ in $(seq 1 100); do
  [ "$(wc -l < "$work/sitesim.out")" -ge 2 ] && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "run: the site simulator did not start" >&2; exit 1; }
  sleep 0.1
done
echo "run: site simulator at $(head -n 1 "$work/sitesim.out")"
export QUORVEL_SETTINGS="$(tail -n +2 "$work/sitesim.out")"

# The program runs as a child, so that the simulator is stopped when it ends or this script is stopped.
"$build/bin/quorvel" "$@" &
app_pid=$!
trap 'kill "$app_pid" 2>/dev/null || true' INT TERM
status=0
wait "$app_pid" || status=$?
wait "$app_pid" 2>/dev/null || true
exit "$status"
