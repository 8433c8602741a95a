#!/usr/bin/env bash
# Builds the workspace and runs every test of the project: first the Debug
# build, then the same suite under the address/undefined-behaviour sanitizers
# (preset asan) and the thread sanitizer (preset tsan). Each stage prints how
# long it took. Usage: scripts/test-all.sh [preset...] (default: debug asan tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then
  presets=(debug asan tsan)
fi

scripts/install-deps.sh
for preset in "${presets[@]}"; do
  started=$SECONDS
  echo "== ${preset}: build and test"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
  echo "== ${preset}: passed in $((SECONDS - started))s"
done
