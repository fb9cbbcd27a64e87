#!/usr/bin/env bash
# Sets up a Debian machine, builds Quorvel and starts it.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$src/scripts/install-deps.sh"
bash "$src/scripts/build.sh" "$src/build"
if [ -x "$src/build/bin/quorvel" ]; then
  exec "$src/build/bin/quorvel" "$@"
fi
echo "The Quorvel program itself is not built yet: the engine and the site plug-ins come first."
echo "Try the loopback site simulator instead: $src/build/bin/quorvel-sitesim"
exit 1
