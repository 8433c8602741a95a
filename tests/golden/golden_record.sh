#!/usr/bin/env bash
# Prints the golden record of one case: what the fixture suite writes for it,
# normalised.
#
# Usage: golden_record.sh SUITE CASE
#
# SUITE is the fixture suite executable; CASE is the name of a golden file
# without its extension (see the table below and README.md). The suite runs
# serially (--test-threads 1) in an empty environment (PATH, the sanitizers'
# options and QOR_TEST_ISOLATION when set, and the unstable gate where the
# case needs it) from a
# scratch directory. The record
# is the suite's standard output, then a line "--- standard error ---" and its
# standard error, then a line "--- exit status N ---". Everything passes
# through normalise.sed, the one place that says what varies between runs.
set -u

if [ "$#" -ne 2 ]; then
    echo "usage: golden_record.sh SUITE CASE" >&2
    exit 2
fi
# Absolute, because the suite runs from a scratch directory.
suite=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
case_name=$2
if [ ! -x "$suite" ]; then
    echo "golden_record.sh: $1 is not an executable" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)

environment=("PATH=$PATH")
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS QOR_TEST_ISOLATION; do
    if [ -n "${!name+set}" ]; then
        environment+=("$name=${!name}")
    fi
done

case "$case_name" in
    run_pretty) set -- ;;
    run_pretty_show_output) set -- --show-output ;;
    run_terse) set -- --format terse ;;
    run_json) environment+=(QOR_TEST_UNSTABLE=1); set -- -Z unstable-options --format json ;;
    run_junit) environment+=(QOR_TEST_UNSTABLE=1); set -- -Z unstable-options --format junit ;;
    list_pretty) set -- --list ;;
    list_terse) set -- --list --format terse ;;
    list_json) environment+=(QOR_TEST_UNSTABLE=1); set -- --list -Z unstable-options --format json ;;
    list_junit) environment+=(QOR_TEST_UNSTABLE=1); set -- --list -Z unstable-options --format junit ;;
    *)
        echo "golden_record.sh: unknown case $case_name" >&2
        exit 2
        ;;
esac

scratch=$(mktemp -d) || exit 2
trap 'rm -rf "$scratch"' EXIT

(
    cd "$scratch" || exit 2
    exec env -i "${environment[@]}" "$suite" --test-threads 1 "$@"
) >"$scratch/stdout" 2>"$scratch/stderr"
status=$?

{
    cat "$scratch/stdout"
    echo "--- standard error ---"
    cat "$scratch/stderr"
    echo "--- exit status $status ---"
} | LC_ALL=C sed -f "$here/normalise.sed"
