#!/usr/bin/env bash
# Builds the Debian package as Debian would ship it (scripts/build-package.sh: its own build folder, Debian's
# hardening flags, no tests) and checks it:
#   - its fields: name, version, a real maintainer, dependencies computed from the binaries (with versions) plus
#     the programs it runs (run_programs in scripts/install-deps.sh);
#   - lintian: no error and no warning (an override only with a comment that says why);
#   - every ELF file it installs carries Debian's hardening (scripts/check-hardening.sh: PIE, relro, bind-now,
#     stack protector, fortified calls);
#   - appstreamcli and desktop-file-validate pass its AppStream file and desktop entry;
#   - the installed-program test against a copy unpacked with dpkg -x (the program started from there, its sites,
#     daemon and helpers; the site simulator comes from the test build);
#   - the package installed, the program started from its desktop entry, the package removed, nothing left.
#     As root (CI) with dpkg -i and dpkg --purge; otherwise (or when Quorvel is installed here already, which
#     this must not disturb, or with QUORVEL_PACKAGE_NO_INSTALL=1) into a scratch root with dpkg-deb -x, and it
#     says so.
#   scripts/check-package.sh [PACKAGE_BUILD_DIR] [TEST_BUILD_DIR]
#     defaults: build-package and build-tests in the source tree (the latter as scripts/test.sh).
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
package_build="${1:-$src/build-package}"
test_build="$(cd "${2:-$src/build-tests}" && pwd)"

fail() { echo "check-package: $*" >&2; exit 1; }
say() { echo "check-package: $*"; }

mkdir -p "$package_build"
package_build="$(cd "$package_build" && pwd)"
bash "$src/scripts/build-package.sh" "$package_build" > "$package_build/build-package.log" 2>&1 \
  || { tail -n 50 "$package_build/build-package.log" >&2
       fail "the package build failed ($package_build/build-package.log)"; }
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$package_build/CMakeCache.txt")"
deb="$package_build/quorvel_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "the package build made no $deb"

# Fields.
[ "$(dpkg-deb -f "$deb" Package)" = quorvel ] || fail "the package is not named quorvel"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
maintainer="$(dpkg-deb -f "$deb" Maintainer)"
[[ "$maintainer" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\.[a-z]+\>$ && "$maintainer" != *localhost* ]] \
  || fail "the Maintainer is no real address: $maintainer"
depends="$(dpkg-deb -f "$deb" Depends)"
list() { sed -n "/^$1=(/,/^)/{/^  /p}" "$src/scripts/install-deps.sh"; }
run_libraries="$(list run_libraries)"
run_programs="$(list run_programs)"
[ -n "$run_libraries" ] && [ -n "$run_programs" ] || fail "no run_libraries or run_programs in scripts/install-deps.sh"
has() { [[ ", $depends," == *", $1,"* || ", $depends," == *", $1 ("* ]]; }
# The libraries come from dpkg-shlibdeps, so each carries the version the binaries need.
for p in libc6 $run_libraries; do
  [[ ", $depends," == *", $p (>= "* ]] || fail "Depends lacks a versioned $p: $depends"
done
for p in $run_programs; do
  has "$p" || fail "Depends lacks $p: $depends"
done
contents="$(dpkg-deb -c "$deb")"
grep -q ' ./usr/lib/quorvel/share/PackageManaged$' <<< "$contents" || fail "no package-managed marker"

# lintian: an error or a warning fails; informational tags are counted and kept in lintian.log.
command -v lintian > /dev/null || fail "lintian is missing (scripts/install-deps.sh installs it)"
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" > "$package_build/lintian.log" 2>&1 \
  || { cat "$package_build/lintian.log" >&2; fail "lintian found errors or warnings"; }
infos="$(grep -c '^I: ' "$package_build/lintian.log" || true)"
say "lintian: no errors, no warnings; $infos informational tags (in $package_build/lintian.log)"

root="$(mktemp -d)"
home="$(mktemp -d)"
trap 'rm -rf "$root" "$home"' EXIT
dpkg-deb -x "$deb" "$root"

# Hardening, read from each installed ELF file itself (and, for the fortified calls, from the build's commands).
bash "$src/scripts/check-hardening.sh" "$root" "$package_build/compile_commands.json"

# The desktop's own validators.
entry="$root/usr/share/applications/org.quorvel.Quorvel.desktop"
metainfo="$root/usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml"
validation="$(desktop-file-validate "$entry" 2>&1)" && [ -z "$validation" ] \
  || fail "desktop-file-validate: $validation"
# No network here: the screenshots' addresses are checked against the gallery they are published from.
appstreamcli validate --no-net "$metainfo" > "$package_build/appstream.log" 2>&1 \
  || { cat "$package_build/appstream.log" >&2; fail "appstreamcli validate failed"; }
for shot in $(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo"); do
  [ -f "$src/docs/screenshots/$shot" ] || fail "the AppStream screenshot $shot is not in docs/screenshots"
done

QUORVEL_PACKAGE_ROOT="$root" QUORVEL_BUILD_DIR="$test_build" "$test_build/bin/test_install"

# Starts the program as the desktop entry under $1 says, offscreen in a throw-away home on a private bus: it must
# answer --version, then come up (its single-copy name on the bus) and end on SIGTERM.
start_from_entry() {
  local prefix="$1" exec
  exec="$(sed -n 's/^Exec=//p' "$prefix/usr/share/applications/org.quorvel.Quorvel.desktop")"
  [[ "$exec" == /* && "$exec" != *[\ \"%]* ]] || fail "unexpected Exec= in the desktop entry: $exec"
  local program="$prefix$exec"
  [ "$("$program" --version)" = "Quorvel $version" ] || fail "$exec --version does not answer Quorvel $version"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen dbus-run-session -- bash -c '
    set -u
    "$1" > "$HOME/quorvel.log" 2>&1 &
    app=$!
    up=0
    for _ in $(seq 1 600); do
      if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
           org.freedesktop.DBus.NameHasOwner string:org.quorvel.Quorvel 2>/dev/null | grep -q "boolean true"; then
        up=1; break
      fi
      kill -0 "$app" 2>/dev/null || break
      sleep 0.1
    done
    # The schedule daemon it started ends with its bus; the program itself is asked to quit.
    kill -TERM "$app" 2>/dev/null
    wait "$app"; status=$?
    [ "$up" = 1 ] || { echo "the program did not come up:"; cat "$HOME/quorvel.log"; exit 1; }
    [ "$status" = 0 ] || { echo "the program ended with $status on SIGTERM:"; cat "$HOME/quorvel.log"; exit 1; }
  ' start "$program" || fail "the program started from its desktop entry did not come up and end"
  # Nothing it started (the schedule daemon) outlives its session.
  local left=""
  for _ in $(seq 1 100); do
    left="$(for exe in /proc/[0-9]*/exe; do readlink "$exe" 2>/dev/null; done \
      | grep -F "$prefix/usr/lib/quorvel/" || true)"
    [ -z "$left" ] && break
    sleep 0.1
  done
  [ -z "$left" ] || fail "still running after the program ended: $left"
  say "started from its desktop entry ($exec): it came up and ended on SIGTERM"
}

if [ "$(id -u)" -eq 0 ] && [ "${QUORVEL_PACKAGE_NO_INSTALL:-}" != 1 ] \
  && ! dpkg-query -W -f='${Status}' quorvel 2>/dev/null | grep -q "installed"; then
  dpkg -i "$deb" > "$package_build/dpkg.log" 2>&1 || { cat "$package_build/dpkg.log" >&2; fail "dpkg -i failed"; }
  mapfile -t owned < <(dpkg-query -L quorvel)
  start_from_entry ""
  dpkg --purge quorvel > "$package_build/dpkg.log" 2>&1 \
    || { cat "$package_build/dpkg.log" >&2; fail "dpkg --purge failed"; }
  left=()
  for path in "${owned[@]}"; do
    # Folders the package shares with others (/usr/share/applications, ...) stay; its own files and folders go.
    if [ -e "$path" ] && ! { [ -d "$path" ] && [ -n "$(ls -A "$path")" ]; }; then left+=("$path"); fi
  done
  for path in /usr/lib/quorvel /usr/share/doc/quorvel; do [ ! -e "$path" ] || left+=("$path"); done
  [ "${#left[@]}" -eq 0 ] || fail "left after dpkg --purge: ${left[*]}"
  say "installed with dpkg -i, started, removed with dpkg --purge: nothing left of its ${#owned[@]} paths"
else
  # Not root, an installed Quorvel this must leave alone, or asked not to: the package's files in a scratch root.
  say "not installing it (not root, Quorvel installed here, or QUORVEL_PACKAGE_NO_INSTALL=1):" \
    "started from a dpkg-deb -x copy instead"
  start_from_entry "$root"
  rm -rf "$root"
  [ ! -e "$root" ] || fail "the unpacked copy could not be removed"
fi

say "$(basename "$deb"): $(du -h "$deb" | cut -f1) packed, $(dpkg-deb -f "$deb" Installed-Size) KiB installed"
say "Depends: $depends"
