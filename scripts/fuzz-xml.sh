#!/usr/bin/env bash
# The saved-file reader's fuzz target alone; kept for the scripts and notes that call it.
#   scripts/fuzz-xml.sh [SECONDS] [extra libFuzzer options...]
# Everything else is scripts/fuzz.sh's (build folder, findings, logs).
set -euo pipefail
seconds="${1:-60}"
shift || true
exec "$(dirname "${BASH_SOURCE[0]}")/fuzz.sh" "$seconds" xml_reader -- "$@"
