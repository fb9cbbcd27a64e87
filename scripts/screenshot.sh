#!/usr/bin/env bash
# Saves a picture of every window and sheet of Quorvel, against the site simulator.
#   scripts/screenshot.sh OUTPUT_DIR [BUILD_DIR]
# First the program itself under a virtual X display (Xvfb), cut to its window: OUTPUT_DIR/first-start.png (the
# agreement of a fresh user) and OUTPUT_DIR/main-window.png. Then the gallery test program brings up every window and
# sheet in the real main window and saves each: the preference panes, about, the help book's first page and the
# acknowledgements (help.png, acknowledgements.png), the update dialogs, the error HUD, a site still loading
# (main-window-loading.png), the grid, the list (and half-way down it, main-window-list-scrolled.png, with its
# image-drawn scroller), the list with the grid or the cover flow, the right-click menus of a site item and of a
# library item (grid and list), search results, the account sheet, the smart-folder editors, the item-info window,
# the export sheet of a downloaded video and its export under way, a new collection, the photo player. The end-to-end
# suites of playing and of slideshows add the movie player in the main window, in its own window and full screen
# (play-*.png), the parental lock's refusal, the photo player and its information panel, channel mode (the play
# button lit under the mouse), the slideshow editor and its music panel, the show playing and halfway through each
# transition (slideshow-transition-*.png), the movie export's save panel, transfer and the burn strip. Last, the
# windows that their own tests draw: the slideshow editor, the photo player's panels, the movie message, the remote's
# feedback and the web preview (web-preview.png). Runs with throw-away home folders and private session buses, so
# nothing of yours is touched.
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

shoot() { # name; takes the screen once two grabs a moment apart are the same, so drawing has settled
  local previous="$work/previous.rgb" current="$work/current.rgb"
  import -window root -depth 8 "rgb:$previous"
  for _ in $(seq 1 100); do
    sleep 0.2
    import -window root -depth 8 "rgb:$current"
    cmp -s "$previous" "$current" && break
    mv "$current" "$previous"
  done
  # No window manager runs: the screen's black around the window is cut away.
  import -window root "$out/$1.png"
  convert "$out/$1.png" -trim +repage "$out/$1.png"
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
run_program first-start "agreement shown"
# Once agreed to (for this version), the main window comes up.
version="$(sed -n 's/^project(Quorvel VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")"
mkdir -p "$XDG_CONFIG_HOME/Quorvel"
printf '[General]\nULA_Agreed_Version=%s\n' "$version" > "$XDG_CONFIG_HOME/Quorvel/Quorvel.conf"
run_program main-window "start-up done"

# Every window and sheet, drawn by the program's own widgets (offscreen, so no window frames).
for program in test_app_gallery test_app_playback_endtoend test_app_slideshow_endtoend test_slideshow_editor \
  test_playback_photo test_playback_movie test_webpreview_engine; do
  if [ ! -x "$build/bin/$program" ]; then
    echo "screenshot: $build/bin/$program is missing (build with the tests on)" >&2
    continue
  fi
  # A sanitizer build reports the libraries' own leaks at exit unless told which are known, as the tests are.
  LSAN_OPTIONS="suppressions=$src/scripts/lsan.supp:print_suppressions=0" ASAN_OPTIONS=intercept_tls_get_addr=0 \
    QT_QPA_PLATFORM=offscreen QUORVEL_SCREENSHOT_DIR="$out" QUORVEL_GRAB_DIR="$out" \
    QUORVEL_WEBPREVIEW_SHOT="$out/web-preview.png" dbus-run-session -- "$build/bin/$program" \
    > "$work/$program.log" 2>&1 || echo "screenshot: $program failed, see its pictures with care" >&2
done
ls "$out"/*.png | sed 's/^/screenshot: /'
