#!/bin/sh
# Times test discovery for CTest: the build-time step of qor_discover_tests
# (cmake/QorAddDiscoveredTests.cmake) on a suite of 2,000, 4,000 and 8,000
# tests, and the step of gtest_discover_tests on GoogleTest suites of the same
# counts. Each figure is the best of `rounds` runs, in seconds, listing included.
# Usage: bench/discovery.sh [executable dir] [rounds]
#   (default: target/release, after `cmake --build --preset release --target
#    bench_discovery_suite bench_gtest_discovery_suite`; 3 rounds)
set -eu
cd "$(dirname "$0")/.."
bin=$(cd "${1:-target/release}" && pwd)
rounds=${2:-3}
qor_suite="$bin/bench_discovery_suite"
gtest_suite="$bin/bench_gtest_discovery_suite"
gtest_script=$(cmake --system-information 2>/dev/null |
  sed -n 's/^CMAKE_ROOT "\(.*\)"$/\1/p')/Modules/GoogleTestAddTests.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }

# Best wall time of `rounds` runs of the given command.
best_of() {
  best=""
  i=0
  while [ "$i" -lt "$rounds" ]; do
    start=$(now)
    "$@" >/dev/null
    took=$(echo "$(now) - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc)" = 1 ]; then best=$took; fi
    i=$((i + 1))
  done
  printf '%.3f' "$best"
}

qor_discovery() {
  cmake -D TEST_TARGET=bench_discovery_suite -D "TEST_EXECUTABLE=$qor_suite" \
    -D "TEST_WORKING_DIR=$work" -D TEST_EXTRA_ARGS= -D TEST_PREFIX= -D TEST_PROPERTIES= \
    -D TEST_DISCOVERY_TIMEOUT=60 -D "CTEST_FILE=$work/qor_tests.cmake" \
    -P cmake/QorAddDiscoveredTests.cmake
}

gtest_discovery() {
  cmake -D "TEST_EXECUTABLE=$gtest_suite" -D "TEST_WORKING_DIR=$work" \
    -D TEST_DISCOVERY_TIMEOUT=60 -D TEST_LIST=gtest_tests \
    -D "CTEST_FILE=$work/gtest_tests.cmake" -P "$gtest_script"
}

printf '%8s  %18s  %18s\n' tests qor_discover_tests gtest_discover_tests
for count in 2000 4000 8000; do
  export QOR_BENCH_DISCOVERY_TESTS=$count
  qor=$(best_of qor_discovery)
  registered=$(grep -c '^add_test(' "$work/qor_tests.cmake")
  [ "$registered" = "$count" ] || { echo "qor discovery registered $registered of $count"; exit 1; }
  gtest=$(best_of gtest_discovery)
  printf '%8s  %17ss  %17ss\n' "$count" "$qor" "$gtest"
done
