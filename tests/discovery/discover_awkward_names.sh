#!/usr/bin/env bash
# Runs the discovery step of qor_discover_tests on awkward_listing.sh and
# checks, through `ctest -N -V`, that every name reaches CTest unchanged, as
# the test's name (after the prefix) and as its --exact filter, and that the
# ignored test is disabled.
# Usage: discover_awkward_names.sh <source dir> <work dir>
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cmake -D TEST_TARGET=awkward -D "TEST_EXECUTABLE=$source_dir/tests/discovery/awkward_listing.sh" \
  -D "TEST_WORKING_DIR=$work" -D "TEST_EXTRA_ARGS=--test-threads;1" -D "TEST_PREFIX=p]" \
  -D "TEST_PROPERTIES=LABELS;awkward" -D TEST_DISCOVERY_TIMEOUT=60 \
  -D "CTEST_FILE=$work/tests.cmake" -P "$source_dir/cmake/QorAddDiscoveredTests.cmake"
echo 'include(tests.cmake)' >"$work/CTestTestfile.cmake"
listing=$(cd "$work" && ctest -N -V)
status=0
expect() {
  grep -qF -- "$1" <<<"$listing" || { echo "missing: $1"; status=1; }
}
for name in 'a;b[c]]==d' 'say "hi"' 'reordered' 'tiles::ends_in]='; do
  expect ": p]$name"
  expect "\"--test-threads\" \"1\" \"--exact\" \"--\" \"$name\""
done
expect ": p]a;b[c]]==d (Disabled)"
expect "Total Tests: 4"
[ "$(grep -c '(Disabled)' <<<"$listing")" = 1 ] || { echo "expected one disabled test"; status=1; }
[ "$status" = 0 ] || echo "$listing"
exit "$status"
