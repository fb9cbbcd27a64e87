#!/usr/bin/env bash
# Checks that every ELF file below a folder (an unpacked package) carries Debian's hardening, read from the file
# itself: position-independent (PIE), relro, bind-now, the stack protector, and fortified libc calls.
#   scripts/check-hardening.sh ROOT [COMPILE_COMMANDS_JSON]
# A fortified build calls the checked variants (__memcpy_chk, ...) only where the compiler cannot prove a call
# safe, so a file may call none of them and still be fortified (lintian's hardening-no-fortify-functions, only
# informational for that reason). Such a file fails unless the build's compile_commands.json is given and shows
# every translation unit compiled with -D_FORTIFY_SOURCE=2 (which the check then demands of all of them).
set -euo pipefail
root="$1"
commands="${2:-}"
fail() { echo "check-hardening: $*" >&2; exit 1; }

flags_proven=0
if [ -n "$commands" ]; then
  python3 - "$commands" <<'PY' || fail "not every translation unit was compiled with Debian's hardening flags"
import json, shlex, sys
entries = json.load(open(sys.argv[1]))
needed = ("-D_FORTIFY_SOURCE=2", "-fstack-protector-strong")
bad = [e["file"] for e in entries
       if not all(flag in shlex.split(e.get("command", "")) or flag in e.get("arguments", []) for flag in needed)]
if not entries or bad:
    print("check-hardening: compiled without " + " ".join(needed) + ": " + ", ".join(bad[:5]), file=sys.stderr)
    sys.exit(1)
PY
  flags_proven=1
fi

# Functions _FORTIFY_SOURCE gives checked variants (glibc's list, the common ones).
fortifiable='memcpy|memmove|memset|mempcpy|stpcpy|strcpy|strcat|strncpy|strncat|sprintf|snprintf|vsprintf'
fortifiable+='|vsnprintf|printf|fprintf|vprintf|vfprintf|read|pread|pread64|readlink|realpath|getcwd|fgets|recv'
fortifiable+='|recvfrom|wcscpy|wmemcpy|poll|ppoll'
elves=0
unproven=()
while IFS= read -r -d '' f; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
  elves=$((elves + 1))
  name="${f#"$root"}"
  missing=()
  [ "$(readelf -hW "$f" | awk '/^ *Type:/ {print $2}')" = DYN ] || missing+=(PIE)
  readelf -lW "$f" | grep -q GNU_RELRO || missing+=(relro)
  readelf -dW "$f" | grep -qE '\((FLAGS|FLAGS_1)\).*\bNOW\b' || missing+=(bind-now)
  symbols="$(readelf --dyn-syms -W "$f" | awk '$7 == "UND" {sub(/@.*/, "", $8); print $8}')"
  grep -qx '__stack_chk_fail' <<< "$symbols" || missing+=(stack-protector)
  if ! grep -qE '^__[a-z0-9_]+_chk$' <<< "$symbols" && grep -qxE "($fortifiable)" <<< "$symbols"; then
    [ "$flags_proven" = 1 ] || missing+=(fortify)
    unproven+=("$name")
  fi
  [ "${#missing[@]}" -eq 0 ] || fail "$name lacks ${missing[*]}"
done < <(find "$root" -type f -print0)
[ "$elves" -gt 0 ] || fail "no ELF file below $root"
echo "check-hardening: all $elves ELF files are PIE with relro, bind-now and the stack protector, and fortified"
[ "${#unproven[@]}" -eq 0 ] \
  || echo "check-hardening: (no call needed a run-time check in ${unproven[*]}; compiled with the flags)"
