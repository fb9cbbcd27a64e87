#!/usr/bin/env bash
# Starts Quorvel under a virtual X display (Xvfb) against the site simulator and saves pictures of its windows.
#   scripts/screenshot.sh OUTPUT_DIR [BUILD_DIR]
# Writes OUTPUT_DIR/agreement.png (the first start of a fresh user) and OUTPUT_DIR/main-window.png. Runs with a
# throw-away home folder and a private session bus, so nothing of yours is touched.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: scripts/screenshot.sh OUTPUT_DIR [BUILD_DIR]}"
build="${2:-$src/build}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
if [ ! -x "$build/bin/quorvel" ]; then
  bash "$src/scripts/install-deps.sh"
  bash "$src/scripts/build.sh" "$build"
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb QUORVEL_SPY_LOG="$work/spy.log"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QUORVEL_TEST_ANSWERS

"$build/bin/quorvel-sitesim" --port 0 > "$work/sitesim.out" &
pids+=($!)
for _ in $(seq 1 100); do [ "$(wc -l < "$work/sitesim.out")" -ge 2 ] && break; sleep 0.1; done
export QUORVEL_SETTINGS="$(tail -n +2 "$work/sitesim.out")"

wait_for() { # spy line, seconds
  for _ in $(seq 1 $(($2 * 10))); do grep -qx "$1" "$work/spy.log" 2>/dev/null && return 0; sleep 0.1; done
  echo "screenshot: the program did not reach \"$1\"" >&2; return 1
}

shoot() { # name; waits for drawing to settle
  sleep 2
  import -window root "$out/$1.png"
  echo "screenshot: $out/$1.png"
}

run_program() { # picture name, spy line to wait for
  # A private session bus, so that the daemon the program starts is found and ended here.
  dbus-daemon --session --nofork --print-address > "$work/bus.out" 2> /dev/null &
  local bus_pid=$!
  for _ in $(seq 1 100); do [ -s "$work/bus.out" ] && break; sleep 0.1; done
  export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus.out")"
  "$build/bin/quorvel" > "$work/quorvel.log" 2>&1 &
  local pid=$!
  wait_for "$2" 120
  shoot "$1"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local daemon
  daemon="$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.quorvel.scheduledaemon 2>/dev/null | awk '{print $2}' || true)"
  if [ -n "$daemon" ]; then kill "$daemon" 2>/dev/null || true; fi
  kill "$bus_pid" 2>/dev/null || true
  wait "$bus_pid" 2>/dev/null || true
  rm -f "$work/spy.log"
}

# A fresh user sees the agreement first.
run_program agreement "agreement shown"
# Once agreed to (for this version), the main window comes up.
version="$(sed -n 's/^project(Quorvel VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")"
mkdir -p "$XDG_CONFIG_HOME/Quorvel"
printf '[General]\nULA_Agreed_Version=%s\n' "$version" > "$XDG_CONFIG_HOME/Quorvel/Quorvel.conf"
run_program main-window "start-up done"
