#!/usr/bin/env bash
# Runs a suite as N shards at once on this machine, over the protocol that
# test engines use to split a run across machines: shard i of N runs with
# TEST_TOTAL_SHARDS=N, TEST_SHARD_INDEX=i, and a TEST_SHARD_STATUS_FILE and an
# XML_OUTPUT_FILE of its own. Waits for every shard, then prints one summary
# line and the path of one JUnit document that merges the shards' documents.
#
# Usage: scripts/run-shards.sh N EXECUTABLE [ARGS...]
#
# Everything lands in a fresh directory under ${TMPDIR:-/tmp}, which is kept:
# shard-<i>.out and shard-<i>.err (the shard's standard output and error),
# shard-<i>.xml (its JUnit document) and merged.xml. The merged document holds
# one <testsuite> per shard (named after the shard, its id the shard's index),
# each with its own totals, inside a bare <testsuites>. A shard that left no
# complete document is shown there as a suite with one error.
#
# Exit status: 0 when every shard exited with 0 and left its status file and a
# complete document; otherwise the status of the first shard (by index) that
# exited with another status, or 1 when all exited with 0 but one of them did
# not follow the protocol; 2 for a bad command line.
# Needs bash, coreutils and xmllint.
set -euo pipefail

usage() {
  echo "usage: $(basename "$0") N EXECUTABLE [ARGS...]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
shards=$1
executable=$2
shift 2
if ! [[ $shards =~ ^[1-9][0-9]{0,5}$ ]]; then
  echo "$(basename "$0"): N must be a whole number from 1 to 999999, not '$shards'" >&2
  usage
fi
if ! command -v xmllint >/dev/null; then
  echo "$(basename "$0"): xmllint is needed (Debian package libxml2-utils)" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/run-shards.XXXXXX")

pids=()
stop_shards() {
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
}
# Started in the background, the shards ignore the interrupt key; pass it on.
trap 'stop_shards; exit 130' INT
trap 'stop_shards; exit 143' TERM

for ((i = 0; i < shards; i++)); do
  TEST_TOTAL_SHARDS=$shards TEST_SHARD_INDEX=$i \
    TEST_SHARD_STATUS_FILE="$work/shard-$i.status" XML_OUTPUT_FILE="$work/shard-$i.xml" \
    "$executable" "$@" <"/dev/null" >"$work/shard-$i.out" 2>"$work/shard-$i.err" &
  pids+=("$!")
done

statuses=()
for ((i = 0; i < shards; i++)); do
  status=0
  wait "${pids[i]}" || status=$?
  statuses+=("$status")
done
trap - INT TERM

# Prints "TESTS FAILURES ERRORS SKIPPED PASSED" of a shard's document, or
# fails when the document is missing, malformed or not one suite in <testsuites>.
document_counts() {
  local suite='/testsuites/testsuite'
  [ -s "$1" ] || return 1
  xmllint --noout "$1" 2>/dev/null || return 1
  [ "$(xmllint --xpath "count($suite)" "$1" 2>/dev/null)" = 1 ] || return 1
  xmllint --xpath "concat($suite/@tests, ' ', $suite/@failures, ' ', $suite/@errors, ' ', \
$suite/@skipped, ' ', count($suite/testcase[not(failure) and not(error) and not(skipped)]))" \
    "$1" 2>/dev/null
}

# The <testsuite> element of a document our harness wrote: the text between
# the root's tags. It is named after the shard and has its index as id already.
suite_element() {
  local document body
  document=$(<"$1")
  body=${document#*<testsuites>}
  body=${body%</testsuites>}
  [[ $body == "<testsuite "*"</testsuite>" ]] || return 1
  printf '%s' "$body"
}

tests=0 failed=0 ignored=0 passed=0 incomplete=0
combined=0
suites=""
for ((i = 0; i < shards; i++)); do
  status=${statuses[i]}
  if [ "$status" -ne 0 ]; then
    echo "shard $i: exit status $status; its output is in $work/shard-$i.out and .err" >&2
    [ "$combined" -ne 0 ] || combined=$status
  elif [ ! -e "$work/shard-$i.status" ]; then
    echo "shard $i: $executable did not create TEST_SHARD_STATUS_FILE: it does not" \
      "understand sharding, so every shard ran every test" >&2
    [ "$combined" -ne 0 ] || combined=1
  fi
  if counts=$(document_counts "$work/shard-$i.xml") && suite=$(suite_element "$work/shard-$i.xml"); then
    read -r shard_tests shard_failed _ shard_ignored shard_passed <<<"$counts"
    tests=$((tests + shard_tests))
    failed=$((failed + shard_failed))
    ignored=$((ignored + shard_ignored))
    passed=$((passed + shard_passed))
    suites+=$suite
  else
    echo "shard $i: no complete JUnit document in $work/shard-$i.xml" >&2
    [ "$combined" -ne 0 ] || combined=1
    incomplete=$((incomplete + 1))
    suites+="<testsuite name=\"shard $i\" package=\"test\" id=\"$i\" errors=\"1\" failures=\"0\""
    suites+=" tests=\"1\" skipped=\"0\" ><testcase classname=\"shard\" name=\"shard $i of $shards\""
    suites+=" time=\"0\"><error type=\"incomplete\" message=\"no complete JUnit document;"
    suites+=" exit status $status\"/></testcase></testsuite>"
  fi
done

merged="$work/merged.xml"
{
  printf '<?xml version="1.0" encoding="UTF-8"?>'
  # No totals on the root: the schema has no skipped count there, and readers
  # that find totals on the root take skipped tests for passed ones. Each
  # suite carries its own, and readers add them up.
  printf '<testsuites>'
  printf '%s' "$suites"
  printf '</testsuites>\n'
} >"$merged"

result=ok
[ "$combined" -eq 0 ] || result=FAILED
echo "shards: $shards; tests: $tests; passed: $passed; failed: $failed; ignored: $ignored;" \
  "incomplete shards: $incomplete; result: $result"
echo "$merged"
exit "$combined"
