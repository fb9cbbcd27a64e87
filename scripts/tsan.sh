#!/usr/bin/env bash
# Builds Quorvel with ThreadSanitizer in a build folder of its own and runs tests there under the race checker.
#   scripts/tsan.sh                          the engine's suites, which must stay free of reports (below)
#   scripts/tsan.sh BUILD_DIR                the same in another build folder (default: build-tsan)
#   scripts/tsan.sh "" -R pools_             any other ctest selection
# With no ctest arguments only what the engine's suites need is built; with a selection of your own everything is
# built unless QUORVEL_TSAN_TARGETS="target ..." names the targets. QUORVEL_BUILD_JOBS sets the build's -j
# (default: every CPU).
#
# The engine's suites: the tests labelled (by their folder under tests/) pools, core, registry, mediaitem, kit,
# clipwell, albumora, vomaro, photofeeds, sitecollections, collections, userdata, schedule, xml, platform,
# conversion, thumbnails, director and e2e, less those that also carry a window label (app, mainwindow, views,
# playback, slideshow, export). A report ends the test program that made it (halt_on_error), so the test fails.
#
# How the run can be trusted:
# - Qt, GLib and D-Bus are not built for the checker. scripts/tsan.supp names them (called_from_lib): the C
#   library calls made inside them are skipped, every call and access of our own is checked. Each entry there
#   says why it is safe.
# - Our own hand-overs through Qt's event queues go through QueuedCall (platform/QueuedCall.h), which tells the
#   checker about the order Qt makes.
# - The test programs turn the vfork-like clone QProcess starts programs with into a fork the checker
#   understands (tests/support/SanitizerOptions.cpp). die_after_fork=0 keeps the programs a test starts that do
#   not carry that (the program itself, the daemon) from dying at their next thread start after starting one.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-}"
build="${build:-$src/build-tsan}"
shift || true
jobs="${QUORVEL_BUILD_JOBS:-$(nproc)}"

engine_labels='^(pools|core|registry|mediaitem|kit|clipwell|albumora|vomaro|photofeeds|sitecollections|collections|userdata|schedule|xml|platform|conversion|thumbnails|director|e2e)$'
window_labels='^(app|mainwindow|views|playback|slideshow|export)$'
selection=("$@")
if [ "${#selection[@]}" -eq 0 ]; then
  selection=(-L "$engine_labels" -LE "$window_labels")
fi

bash "$src/scripts/install-deps.sh"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=thread -DQUORVEL_BUILD_BENCH=OFF
if [ -n "${QUORVEL_TSAN_TARGETS:-}" ]; then
  # shellcheck disable=SC2086 # a list of target names
  cmake --build "$build" -j "$jobs" --target $QUORVEL_TSAN_TARGETS
elif [ "$#" -eq 0 ]; then
  # The programs the selected tests run: every file of the build tree their commands name (read from the test
  # files cmake wrote, so that it works before anything is built).
  mapfile -t targets < <(cd "$build" && ctest -N "${selection[@]}" | python3 -c '
import os, re, sys
build = os.getcwd()
names = set(re.findall(r"Test +#\d+: (\S+)", sys.stdin.read()))
seen = []
for folder, _, files in os.walk(build):
    if "CTestTestfile.cmake" not in files:
        continue
    for name, rest in re.findall(r"add_test\(\[=\[(.+?)\]=\](.*)\)", open(os.path.join(folder, "CTestTestfile.cmake")).read()):
        if name in names:
            for word in re.findall(r"\"([^\"]+)\"", rest):
                if word.startswith(build + "/") and word not in seen:
                    seen.append(word)
for word in seen:
    print(os.path.relpath(word, build))
')
  cmake --build "$build" -j "$jobs" --target "${targets[@]}"
else
  cmake --build "$build" -j "$jobs"
fi

export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$src/scripts/tsan.supp}"
cd "$build"
# Some kernels place mappings where the checker does not expect them; without address randomisation it runs.
run=()
if command -v setarch >/dev/null 2>&1 && setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
"${run[@]}" dbus-run-session -- ctest --output-on-failure -j "$(nproc)" "${selection[@]}"
