#!/usr/bin/env bash
# Load test: runs the 300-test load suite many times (default 1000) with
# shuffled order and a recorded seed per run, cycling through 1, 2 and 16
# threads and through the JSON and JUnit formats, and checks that each run
# reports every test exactly once with its outcome and writes a complete
# document. Not part of CI. Needs jq and xmllint. Each run's thread count and
# seed go to build/load-test-seeds.txt, so a bad run can be repeated.
# Usage: scripts/load-test.sh [runs] [preset]   (default: 1000 debug)
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-1000}"
preset="${2:-debug}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target load_suite >/dev/null
suite="build/$preset/tests/load_suite"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The expected outcome of each test follows from its name.
"$suite" --list --format terse | sed -n 's/: test$//p' | sort >"$work/all"
total=$(wc -l <"$work/all")
grep -v '_ignored$' "$work/all" >"$work/run"
awk '{ print $0, ($0 ~ /_fail_/ ? "failed" : ($0 ~ /_ignored$/ ? "ignored" : "ok")) }' \
  "$work/all" >"$work/expected_events"
grep '_fail_' "$work/all" >"$work/failing"
passed=$(grep -c '_pass_' "$work/all")
failed=$(wc -l <"$work/failing")
ignored=$(grep -c '_ignored$' "$work/all")

lost=0
bad_runs=0
threads_cycle=(1 2 16)
seed_log="build/load-test-seeds.txt"
mkdir -p build
: >"$seed_log"
for ((run = 0; run < runs; run++)); do
  threads=${threads_cycle[run % 3]}
  seed=$(( (run * 2654435761 + 12345) % 4294967296 ))
  echo "$run $threads $seed" >>"$seed_log"
  common=(-Z unstable-options --shuffle --shuffle-seed "$seed" --test-threads "$threads")
  problem=""
  if ((run % 2 == 0)); then
    status=0
    QOR_TEST_UNSTABLE=1 "$suite" "${common[@]}" --format json >"$work/out" 2>"$work/err" || status=$?
    jq -r 'select(.type == "test" and .event != "started") | "\(.name) \(.event)"' "$work/out" \
      | sort >"$work/events" || problem="unreadable JSON"
    summary=$(jq -r 'select(.type == "suite" and .event != "started")
                     | "\(.event) \(.passed) \(.failed) \(.ignored)"' "$work/out" || true)
    [ "$summary" = "failed $passed $failed $ignored" ] || problem="suite line: $summary"
    missing=$(comm -23 "$work/expected_events" "$work/events" | wc -l)
  else
    status=0
    QOR_TEST_UNSTABLE=1 "$suite" "${common[@]}" --format junit >"$work/out" 2>"$work/err" || status=$?
    xmllint --noout "$work/out" 2>/dev/null || problem="malformed JUnit document"
    xmllint --xpath '//testcase/@name' "$work/out" 2>/dev/null | tr ' ' '\n' \
      | sed -n 's/^name="\(.*\)"$/\1/p' | sort >"$work/events"
    xmllint --xpath '//testcase[failure]/@name' "$work/out" 2>/dev/null | tr ' ' '\n' \
      | sed -n 's/^name="\(.*\)"$/\1/p' | sort >"$work/failures"
    cmp -s "$work/failures" "$work/failing" || problem="wrong failures"
    counts=$(xmllint --xpath 'concat(//testsuite/@tests, " ", //testsuite/@failures, " ",
                                     //testsuite/@skipped)' "$work/out" 2>/dev/null || true)
    [ "$counts" = "$total $failed $ignored" ] || problem="testsuite counts: $counts"
    missing=$(comm -23 "$work/run" "$work/events" | wc -l)
  fi
  [ "$status" -eq 101 ] || problem="${problem:+$problem; }exit status $status"
  [ -s "$work/err" ] && problem="${problem:+$problem; }standard error not empty"
  duplicates=$(uniq -d "$work/events" | wc -l)
  [ "$duplicates" -eq 0 ] || problem="${problem:+$problem; }$duplicates tests reported twice"
  lost=$((lost + missing))
  if [ -n "$problem" ] || [ "$missing" -ne 0 ]; then
    bad_runs=$((bad_runs + 1))
    echo "run $run (threads $threads, seed $seed): ${problem:-} ${missing} results lost" >&2
  fi
done

echo "load test: $runs runs of $total tests (threads 1, 2, 16; shuffled, seeds in $seed_log):" \
  "$((runs * total)) results expected, $lost lost, $bad_runs bad runs"
[ "$bad_runs" -eq 0 ]
