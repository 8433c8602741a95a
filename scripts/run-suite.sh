#!/usr/bin/env bash
# Builds the workspace (Debug) and runs the hardware suite against the
# simulated runners. Extra arguments go to hardware_e2e; without any, the
# suite runs every test, ignored ones included, one at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
if [ $# -eq 0 ]; then
  set -- --ignored --test-threads 1
fi
exec target/debug/hardware_e2e "$@"
