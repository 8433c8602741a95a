#!/usr/bin/env bash
# Builds the hardware suite and its three simulated runners (Debug), nothing
# else of the workspace, and runs the suite against them. Extra arguments go
# to hardware_e2e; without any, the suite runs every test, ignored ones
# included, one at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug --target hardware_e2e qor-host-e2e qor-hardware-e2e qor-randomized-e2e
if [ $# -eq 0 ]; then
  set -- --ignored --test-threads 1
fi
exec target/debug/hardware_e2e "$@"
