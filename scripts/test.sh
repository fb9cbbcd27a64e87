#!/usr/bin/env bash
# Sets up a Debian machine, builds Quorvel with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every
# test on the offscreen platform inside a private D-Bus session; then builds the Debian package and checks it.
# The package has a build folder of its own (build-package beside BUILD_DIR): it is built as Debian builds its
# packages, optimised with Debian's hardening flags and without sanitizers, tests or benchmarks, which the test
# build cannot be (_FORTIFY_SOURCE needs optimisation, and a sanitizer build would depend on the sanitizers).
#   scripts/test.sh [BUILD_DIR] [ctest arguments...]
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$src/build-tests}"
shift || true

bash "$src/scripts/install-deps.sh"
bash "$src/scripts/check-format.sh"
# The newest commit's subject is one line of at most 72 characters (nothing to check outside a git checkout).
bash "$src/scripts/check-subject.sh"
# A warning fails the run here, so none creeps in.
QUORVEL_SANITIZE="${QUORVEL_SANITIZE-address,undefined}" CMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Debug}" \
  bash "$src/scripts/build.sh" "$build" -DQUORVEL_WERROR=ON
build="$(cd "$build" && pwd)"
# Static checks on the sources this change touched (seconds, not the whole tree); a finding fails the run.
bash "$src/scripts/tidy.sh" "$build" --changed

export QT_QPA_PLATFORM=offscreen
# The sanitizer options (leak suppressions among them) are built into every test program
# (tests/support/SanitizerOptions.cpp), so a ctest run by hand checks what this run checks; ASAN_OPTIONS and the
# others in the environment still win.

cd "$build"
dbus-run-session -- ctest --output-on-failure -j "$(nproc)" "$@"
# The whole run (no ctest arguments) also builds the Debian package, checks it, installs it, starts the program
# from it and removes it.
if [ "$#" -eq 0 ]; then
  bash "$src/scripts/check-package.sh" "$(dirname "$build")/build-package" "$build"
fi
