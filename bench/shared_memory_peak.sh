#!/bin/sh
# Runs a command and prints how far the machine's shared memory (Shmem in
# /proc/meminfo, which holds a supervised child's output files) grew above
# its level at the start, sampled every 5 ms. Other processes' shared memory
# counts too: run it on a quiet machine.
#
#   bench/shared_memory_peak.sh COMMAND [ARG ...]
#
# For a test that writes 512 MiB to its standard output itself, supervised:
#   QOR_BENCH_PRINT_MIB=512 QOR_TEST_ISOLATION=process \
#     bench/shared_memory_peak.sh sh -c 'exec target/release/bench_print_suite --nocapture >/dev/null'
set -u
shared_kib() { awk '/^Shmem:/ { print $2 }' /proc/meminfo; }
start=$(shared_kib)
"$@" &
pid=$!
peak=0
while kill -0 "$pid" 2>/dev/null; do
    grown=$(($(shared_kib) - start))
    [ "$grown" -gt "$peak" ] && peak=$grown
    sleep 0.005
done
wait "$pid"
status=$?
echo "peak shared memory growth: $peak KiB (exit status $status)"
exit "$status"
