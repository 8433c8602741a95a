#!/usr/bin/env bash
# Builds the workspace (Debug) and runs every test of the project.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug -j2
