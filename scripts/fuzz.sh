#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 and runs each for the given number
# of seconds (default 60), starting from the seed corpora in fuzz/corpus.
# New inputs go to build/fuzz/corpus/<target>; crashes to build/fuzz/findings;
# each target's log to build/fuzz/logs/<target>.log.
# Usage: scripts/fuzz.sh [--parallel] [seconds] [target...]
#   --parallel  runs the targets at once (at the lowest priority) instead of one
#               after another; fails when any target found a crash.
set -euo pipefail
cd "$(dirname "$0")/.."

parallel=false
if [ "${1:-}" = "--parallel" ]; then
  parallel=true
  shift
fi
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(terminfo_reader capability_expansion command_line settings cgroup_quota text_escapers)
fi

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DQOR_BUILD_FUZZ=ON -DQOR_BUILD_TESTS=OFF \
  -DQOR_WARNINGS_AS_ERRORS=ON -DQOR_OUTPUT_DIR="$PWD/$build/bin" >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/findings" "$build/logs"
# The harness writes panic reports and help screens of its own: -close_fd_mask
# keeps them out of libFuzzer's output.
run_target() {
  local target="$1" corpus="$build/corpus/$1"
  mkdir -p "$corpus"
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -close_fd_mask=3 -artifact_prefix="$build/findings/$target-" "$corpus" "fuzz/corpus/$target" \
    >"$build/logs/$target.log" 2>&1
}

status=0
if $parallel; then
  pids=()
  for target in "${targets[@]}"; do
    nice -n 19 bash -c "$(declare -f run_target); build=$build seconds=$seconds run_target $target" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
else
  for target in "${targets[@]}"; do
    echo "== fuzz_$target for ${seconds}s"
    run_target "$target" || status=1
  done
fi

for target in "${targets[@]}"; do
  echo "fuzz_$target: $(grep -E '^Done [0-9]+ runs' "$build/logs/$target.log" || echo 'stopped early, see log')"
done
exit "$status"
