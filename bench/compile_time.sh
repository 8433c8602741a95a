#!/usr/bin/env bash
# Times the compilation of one consumer's test file written with the
# harness's checks (bench/compile/qor_sample.cpp) against the same tests
# written with GoogleTest (bench/compile/gtest_sample.cpp), in Debug and in
# Release, with the flags a consumer of the installed package compiles with:
# the public headers on the include path and {fmt} as a linked library (not
# compiled in from its headers). Each figure is the best of `rounds`
# compilations in CPU seconds (user + system), which a busy machine disturbs
# less than wall time. Goal: the harness's file at most 1.2x GoogleTest's.
# Usage: bench/compile_time.sh [rounds] [compiler]   (default 3, g++)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
compiler=${2:-g++}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Best CPU time of `rounds` compilations of `file` with the given flags.
best_cpu_seconds() {
  local file=$1
  shift
  local best=""
  for _ in $(seq "$rounds"); do
    local took
    took=$( { /usr/bin/time -f '%U %S' "$compiler" -std=c++20 "$@" -c "$file" \
              -o "$out/sample.o" 2>&1 >/dev/null; } | awk 'END { print $1 + $2 }')
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then
      best=$took
    fi
  done
  echo "$best"
}

echo "compile time, best of $rounds, CPU seconds ($compiler; load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-8s %8s %8s %7s %5s\n' build harness gtest ratio goal
for build in Debug Release; do
  case $build in
    Debug) flags=(-O0 -g) ;;
    Release) flags=(-O2 -DNDEBUG) ;;
  esac
  ours=$(best_cpu_seconds bench/compile/qor_sample.cpp "${flags[@]}" -Iharness/include)
  theirs=$(best_cpu_seconds bench/compile/gtest_sample.cpp "${flags[@]}")
  awk -v b="$build" -v o="$ours" -v t="$theirs" \
    'BEGIN { printf "%-8s %8.2f %8.2f %7.2f %5s\n", b, o, t, o / t, "1.2" }'
done
