#!/usr/bin/env bash
# Fails when a commit's subject is not one line of at most 72 characters, so that `git log --oneline`, a shortlog
# and a mail subject show it whole. Merge commits are left alone (tools word them). Outside a git checkout (a
# source archive) there is nothing to check.
#   scripts/check-subject.sh [REPOSITORY [REVISION]]       default: this checkout's HEAD
set -euo pipefail
repo="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
rev="${2:-HEAD}"
limit=72

if ! git -C "$repo" rev-parse --verify --quiet "$rev^{commit}" >/dev/null 2>&1; then
  echo "check-subject: no git commit $rev in $repo; nothing checked"
  exit 0
fi
if [ "$(git -C "$repo" rev-list --no-walk --count --min-parents=2 "$rev")" -gt 0 ]; then
  exit 0
fi
# Characters, not bytes: a subject may hold letters outside ASCII.
export LC_ALL=C.UTF-8
message="$(git -C "$repo" log -1 --format=%B "$rev")"
subject="${message%%$'\n'*}"
second="$(printf '%s\n' "$message" | sed -n 2p)"
short="$(git -C "$repo" rev-parse --short "$rev")"
if [ -n "$second" ]; then
  echo "check-subject: $short: the subject runs onto a second line; leave a blank line after its first" >&2
  exit 1
fi
if [ "${#subject}" -gt "$limit" ]; then
  echo "check-subject: $short: the subject has ${#subject} characters, more than $limit:" >&2
  echo "  $subject" >&2
  exit 1
fi
