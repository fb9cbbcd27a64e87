#!/usr/bin/env bash
# Publishes an update: makes the signed update list and the archives' digests that the program's update check
# accepts (the format is in the README, "Publishing an update").
#
#   scripts/sign-update.sh new-key PRIVATE_KEY.pem
#     Makes an Ed25519 key pair: the private key goes into PRIVATE_KEY.pem (readable by you only; keep it off
#     every server), and the public key is printed as the program carries it (resources/UpdateSigningKey.pub,
#     or the UpdatePublicKey setting).
#
#   scripts/sign-update.sh sign PRIVATE_KEY.pem LIST.plist OUTPUT_FOLDER [--app APP_ARCHIVE.zip] [PLUGIN_ARCHIVE...]
#     LIST.plist is the update list as written by hand: "AppInfoKey" and one entry per plug-in ("PluginName",
#     "Version", "Type", "UpdateSize"), without digests. Each plug-in entry's archive (<PluginName>.plugin.zip
#     for "Type" plugin, <PluginName>.zip for "folder") must be among the PLUGIN_ARCHIVEs, and each of those
#     named by an entry; its SHA-256 is written into the entry as "SHA256". The application archive (--app,
#     named as the program's bundle, Quorvel.zip) gives "AppSHA256" in "AppInfoKey".
#     OUTPUT_FOLDER then holds what goes on the server, laid out as the addresses expect it:
#       PluginUpdate.plist       the list with the digests  (UpdateURL: <base>/PluginUpdate.plist)
#       PluginUpdate.plist.sig   base64 of its Ed25519 signature, beside it
#       plugins/<archive>        the plug-in archives       (PluginUpdateURL: <base>/plugins)
#       app/<archive>            the application archive    (AppUpdateURL: <base>/app)
set -euo pipefail

usage() {
  sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}" >&2
  exit 2
}
fail() { echo "sign-update: $*" >&2; exit 1; }

public_key() { openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64 -w0; }

[ "$#" -ge 2 ] || usage
command -v openssl > /dev/null || fail "openssl is missing"
case "$1" in
new-key)
  [ "$#" -eq 2 ] || usage
  [ ! -e "$2" ] || fail "$2 exists already; not overwritten"
  (umask 077 && openssl genpkey -algorithm ed25519 -out "$2")
  public_key "$2"
  echo
  ;;
sign)
  [ "$#" -ge 4 ] || usage
  key="$2" list="$3" out="$4"
  shift 4
  app=""
  plugins=()
  while [ "$#" -gt 0 ]; do
    case "$1" in
    --app) [ "$#" -ge 2 ] || usage; app="$2"; shift 2 ;;
    *) plugins+=("$1"); shift ;;
    esac
  done
  [ -f "$key" ] || fail "no private key $key"
  [ -f "$list" ] || fail "no update list $list"
  for f in ${app:+"$app"} "${plugins[@]}"; do [ -f "$f" ] || fail "no archive $f"; done
  command -v python3 > /dev/null || fail "python3 is missing"
  mkdir -p "$out/plugins" "$out/app"

  # The digests go into the list (a property list, read and written by Python's own plist module).
  python3 - "$list" "$out/PluginUpdate.plist" "$app" "${plugins[@]}" <<'PY'
import hashlib, os, plistlib, sys

source, target, app, archives = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]

def fail(message):
    sys.exit("sign-update: " + message)

def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()

with open(source, "rb") as f:
    try:
        update = plistlib.load(f)
    except Exception as error:
        fail(f"{source} is not a property list: {error}")
if not isinstance(update, dict):
    fail(f"{source} is not a dictionary")
by_name = {os.path.basename(a): a for a in archives}
used = set()
for key, entry in update.items():
    if key == "AppInfoKey":
        continue
    if not isinstance(entry, dict) or not entry.get("PluginName") or entry.get("Type") not in ("plugin", "folder"):
        fail(f"the entry {key} needs a PluginName and a Type of plugin or folder")
    name = entry["PluginName"] + (".plugin.zip" if entry["Type"] == "plugin" else ".zip")
    if name not in by_name:
        fail(f"no archive {name} for the entry {key}")
    entry["SHA256"] = digest(by_name[name])
    used.add(name)
unused = sorted(set(by_name) - used)
if unused:
    fail("archives no entry names: " + ", ".join(unused))
info = update.get("AppInfoKey")
if app:
    if not isinstance(info, dict) or not info.get("AppVersion"):
        fail("an application archive needs AppInfoKey with AppVersion in the list")
    info["AppSHA256"] = digest(app)
with open(target, "wb") as f:
    plistlib.dump(update, f, fmt=plistlib.FMT_XML, sort_keys=False)
PY

  openssl pkeyutl -sign -inkey "$key" -rawin -in "$out/PluginUpdate.plist" -out "$out/PluginUpdate.plist.sig.bin"
  base64 -w0 "$out/PluginUpdate.plist.sig.bin" > "$out/PluginUpdate.plist.sig"
  rm -f "$out/PluginUpdate.plist.sig.bin"
  # Proven before it is published: the signature checks out under the key's public half.
  openssl pkeyutl -verify -pubin -inkey <(openssl pkey -in "$key" -pubout) -rawin -in "$out/PluginUpdate.plist" \
    -sigfile <(base64 -d "$out/PluginUpdate.plist.sig") > /dev/null || fail "the signature does not verify"
  for f in "${plugins[@]}"; do cp -- "$f" "$out/plugins/"; done
  [ -z "$app" ] || cp -- "$app" "$out/app/"
  echo "sign-update: $out/PluginUpdate.plist signed; public key $(public_key "$key")"
  ;;
*) usage ;;
esac
