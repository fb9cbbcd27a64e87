#!/usr/bin/env bash
# Sets up a Debian machine, builds Quorvel with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every
# test on the offscreen platform inside a private D-Bus session; then builds the Debian package and checks it.
#   scripts/test.sh [BUILD_DIR] [ctest arguments...]
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$src/build-tests}"
shift || true

bash "$src/scripts/install-deps.sh"
bash "$src/scripts/check-format.sh"
# A warning fails the run here, so none creeps in.
QUORVEL_SANITIZE="${QUORVEL_SANITIZE-address,undefined}" CMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Debug}" \
  bash "$src/scripts/build.sh" "$build" -DQUORVEL_WERROR=ON

export QT_QPA_PLATFORM=offscreen
# Leak reports from inside Qt, GLib, fontconfig and D-Bus (caches those libraries keep until exit) are
# suppressed; leaks in our own code are still reported.
export LSAN_OPTIONS="suppressions=$src/scripts/lsan.supp:print_suppressions=0"
# The leak check at exit walks each thread's dynamic TLS as the sanitizer recorded it; once a plug-in or Qt library
# with thread-local data was unloaded, that record can point at freed memory and the check itself crashes
# ("Tracer caught signal 11") after every test has passed. Not following __tls_get_addr avoids that; the check
# then leaves out only the thread-local blocks of libraries loaded after start-up (plug-ins, Qt plug-ins).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_init_order=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cd "$build"
dbus-run-session -- ctest --output-on-failure -j "$(nproc)" "$@"
# The whole run (no ctest arguments) also builds the Debian package and starts the program from it.
if [ "$#" -eq 0 ]; then
  bash "$src/scripts/check-package.sh" "$build"
fi
