#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it: its file name and fields, its dependencies (the
# run-time packages scripts/install-deps.sh lists), then unpacks it into a scratch root (dpkg -x) and runs the
# installed-program test against what it holds (the program started from there, its sites, daemon and helpers).
#   scripts/check-package.sh [BUILD_DIR]      (default: build-tests in the source tree, as scripts/test.sh)
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$src/build-tests}" && pwd)"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
deb="$build/quorvel_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB > "$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
[ -f "$deb" ] || { echo "check-package: cpack made no $deb" >&2; ls "$build"/*.deb >&2 || true; exit 1; }

fail() { echo "check-package: $*" >&2; exit 1; }
[ "$(dpkg-deb -f "$deb" Package)" = quorvel ] || fail "the package is not named quorvel"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends="$(dpkg-deb -f "$deb" Depends)"
run_packages="$(sed -n '/^run_packages=(/,/^)/{/^  /p}' "$src/scripts/install-deps.sh")"
[ -n "$run_packages" ] || fail "no run_packages list in scripts/install-deps.sh"
for p in $run_packages; do
  [[ ", $depends," == *", $p,"* ]] || fail "Depends lacks $p: $depends"
done
contents="$(dpkg-deb -c "$deb")"
grep -q ' ./usr/lib/quorvel/share/PackageManaged$' <<< "$contents" || fail "no package-managed marker"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
QUORVEL_PACKAGE_ROOT="$root" "$build/bin/test_install"

echo "check-package: $(basename "$deb"): $(du -h "$deb" | cut -f1) packed, $(dpkg-deb -f "$deb" Installed-Size) KiB installed"
echo "check-package: Depends: $depends"
