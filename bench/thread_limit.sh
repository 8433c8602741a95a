#!/bin/sh
# A run that cannot have the threads it asks for: 600 tests of 200 ms at
# --test-threads 3000 under `ulimit -v` (600,000 KiB by default), against the
# time the same tests take run K at a time, K being the most that ran at once
# (ceil(600 / K) x 200 ms). Prints each round's K, wall time and ratio, then
# the median ratio (goal: at most 1.5).
# Usage: bench/thread_limit.sh [executable dir] [rounds] [KiB]
#   (default: target/release, after `cmake --build --preset release --target
#    bench_thread_limit_suite`; 3 rounds; 600000 KiB)
set -eu
cd "$(dirname "$0")/.."
bin=$(cd "${1:-target/release}" && pwd)
rounds=${2:-3}
limit=${3:-600000}
ratios=""
i=0
while [ "$i" -lt "$rounds" ]; do
  start=$(date +%s.%N)
  out=$(sh -c "ulimit -v $limit && exec \"\$0\" --test-threads 3000" "$bin/bench_thread_limit_suite")
  took=$(echo "$(date +%s.%N) - $start" | bc)
  k=$(echo "$out" | sed -n 's/^at once: //p')
  echo "$out" | grep -q '^test result: ok. 600 passed' || { echo "round $i: the run failed"; exit 1; }
  ideal=$(echo "((600 + $k - 1) / $k) * 0.2" | bc)
  ratio=$(echo "scale=2; $took / $ideal" | bc)
  echo "round $i: at once $k, ${took}s against ${ideal}s: ratio $ratio"
  ratios="$ratios $ratio"
  i=$((i + 1))
done
echo "median ratio: $(printf '%s\n' $ratios | sort -n | sed -n "$(( (rounds + 1) / 2 ))p")"
