#!/bin/sh
# Builds the Release preset, prints the table of workload ratios, then the
# micro-benchmarks. Usage: bench/run.sh [rounds] [MiB]   (default 5 rounds;
# the memory rows' one test prints MiB, default 1024)
set -eu
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j2
target/release/bench_driver "$PWD/target/release" "${1:-5}" "${2:-1024}"
echo
target/release/bench_micro --benchmark_min_time=0.2
