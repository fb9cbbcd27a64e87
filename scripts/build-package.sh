#!/usr/bin/env bash
# Builds what the Debian package holds (the program, its plug-ins, the daemon and the update helpers; no tests,
# no benchmarks, no sanitizers) with the compiler and linker flags Debian builds its own packages with
# (dpkg-buildflags with every hardening feature: stack protector, _FORTIFY_SOURCE, relro, bind-now, PIE), then
# makes the package with cpack.
#   scripts/build-package.sh [BUILD_DIR]      (default: build-package in the source tree)
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$src/build-package}"
jobs="${QUORVEL_JOBS:-$(nproc)}"

# As debhelper does: the flags come from dpkg-buildflags, run in the source tree (its file-prefix map names it).
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS at the first configure only, and never CPPFLAGS, so the preprocessor's
# flags are handed over with the compilers'.
if [ ! -f "$build/CMakeCache.txt" ]; then
  eval "$(cd "$src" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS
fi
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_SANITIZE= \
  -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF "$@"
cmake --build "$build" -j "$jobs"
build="$(cd "$build" && pwd)"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
deb="$build/quorvel_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB > "$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
[ -f "$deb" ] || { echo "build-package: cpack made no $deb" >&2; exit 1; }
echo "build-package: $deb"
