#!/usr/bin/env bash
# Builds the workspace and runs every test of the project: first the Debug
# build, then the same suite under the address/undefined-behaviour sanitizers
# (preset asan) and the thread sanitizer (preset tsan). Ends with a table of
# each stage's configure, build and test time in seconds.
# Usage: scripts/test-all.sh [preset...] (default: debug asan tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then
  presets=(debug asan tsan)
fi

scripts/install-deps.sh
table=()
for preset in "${presets[@]}"; do
  echo "== ${preset}: build and test"
  started=$SECONDS
  cmake --preset "$preset" >/dev/null
  configured=$SECONDS
  cmake --build --preset "$preset"
  built=$SECONDS
  ctest --preset "$preset" -j2
  tested=$SECONDS
  echo "== ${preset}: passed in $((tested - started))s"
  table+=("$(printf '%-8s %9d %5d %4d %5d' "$preset" $((configured - started)) \
    $((built - configured)) $((tested - built)) $((tested - started)))")
done
echo "== stage times (s)"
printf '%-8s %9s %5s %4s %5s\n' stage configure build test total
printf '%s\n' "${table[@]}"
