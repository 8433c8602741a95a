#!/usr/bin/env bash
# Runs the test command (scripts/test-all.sh) several times with busy loops
# beside it, each loop keeping one core busy, to find tests that pass only on
# a quiet machine. Stops at the first round that fails. Extra arguments name
# the presets (default: every stage of test-all.sh).
# Usage: scripts/test-under-load.sh [rounds] [busy loops] [preset...]
#        (default: 3 rounds, 2 busy loops)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds="${1:-3}"
loops="${2:-2}"
shift $(($# < 2 ? $# : 2))

busy=()
stop_busy_loops() {
  if [ ${#busy[@]} -gt 0 ]; then
    kill "${busy[@]}" 2>/dev/null || true
  fi
}
trap stop_busy_loops EXIT
for ((i = 0; i < loops; i++)); do
  (while :; do :; done) &
  busy+=($!)
done

for ((round = 1; round <= rounds; round++)); do
  echo "== round ${round} of ${rounds}, ${loops} busy loops beside it"
  scripts/test-all.sh "$@"
done
echo "== ${rounds} rounds passed with ${loops} busy loops beside them"
