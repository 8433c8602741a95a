#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 and runs each for the given number
# of seconds (default 60), starting from the seed corpora in fuzz/corpus.
# New inputs go to build/fuzz/corpus/<target>; crashes to build/fuzz/findings.
# Usage: scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(terminfo_reader capability_expansion)
fi

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DQOR_BUILD_FUZZ=ON -DQOR_BUILD_TESTS=OFF \
  -DQOR_WARNINGS_AS_ERRORS=ON -DQOR_OUTPUT_DIR="$PWD/$build/bin" >/dev/null
for target in "${targets[@]}"; do
  cmake --build "$build" --target "fuzz_$target"
done

mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -artifact_prefix="$build/findings/$target-" "$corpus" "fuzz/corpus/$target"
done
