#!/usr/bin/env bash
# The lint stage, run by CI before the builds: every tracked C++ file is clean
# under clang-format, and the harness with all its tests builds with clang 14
# (preset clang14: Debug without debug information, which nothing runs,
# warnings as errors, output in target/clang14).
# Each step prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

started=$SECONDS
echo "== lint: clang-format"
git ls-files -z -- '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run -Werror
echo "== lint: clang-format clean in $((SECONDS - started))s"

started=$SECONDS
echo "== lint: clang 14 build"
cmake --preset clang14 >/dev/null
cmake --build --preset clang14
echo "== lint: clang 14 build passed in $((SECONDS - started))s"
