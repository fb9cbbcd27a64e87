#!/usr/bin/env bash
# Runs a test program as a desktop shows its windows: under a virtual X display of its own (Xvfb), with a window
# manager (openbox) that stacks, focuses and decorates them, and a session bus of its own. The display is chosen by Xvfb, so that tests run side
# by side each have their own. QUORVEL_DESKTOP_SCREEN sets the screen's size in pixels (1280x800 unless set).
#   tests/support/desktop-session.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "${QUORVEL_DESKTOP_SCREEN:-1280x800}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 1 300); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "desktop-session: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' < "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# A test may hold the window manager up for a moment (SIGSTOP, then SIGCONT), as a busy machine does.
export QUORVEL_DESKTOP_WM_PID=$!
# The window manager runs once it names itself on the root window.
for _ in $(seq 1 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "desktop-session: openbox did not start" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi

# And a session bus of its own, as a desktop session has: stand-ins for its services take their names there.
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
