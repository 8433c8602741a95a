#!/bin/sh
# Prints the golden record of one case: what the fixture suite writes for it,
# normalised.
#
# Usage: golden_record.sh SUITE CASE
#
# SUITE is the fixture suite executable; CASE is the name of a golden file
# without its extension (see the table below and README.md). The suite runs
# serially (--test-threads 1) in an empty environment (PATH only, plus the
# unstable gate where the case needs it) from a scratch directory. The record
# is the suite's standard output, then a line "--- standard error ---" and its
# standard error, then a line "--- exit status N ---". Everything passes
# through normalise.sed, the one place that says what varies between runs.
set -u

if [ "$#" -ne 2 ]; then
    echo "usage: golden_record.sh SUITE CASE" >&2
    exit 2
fi
suite=$1
case_name=$2
here=$(cd "$(dirname "$0")" && pwd)

unstable=
case "$case_name" in
    run_pretty) set -- ;;
    run_pretty_show_output) set -- --show-output ;;
    run_terse) set -- --format terse ;;
    run_json) unstable=1; set -- -Z unstable-options --format json ;;
    run_junit) unstable=1; set -- -Z unstable-options --format junit ;;
    list_pretty) set -- --list ;;
    list_terse) set -- --list --format terse ;;
    list_json) unstable=1; set -- --list -Z unstable-options --format json ;;
    list_junit) unstable=1; set -- --list -Z unstable-options --format junit ;;
    *)
        echo "golden_record.sh: unknown case $case_name" >&2
        exit 2
        ;;
esac

scratch=$(mktemp -d) || exit 2
trap 'rm -rf "$scratch"' EXIT

(
    cd "$scratch" || exit 2
    if [ -n "$unstable" ]; then
        exec env -i PATH="$PATH" QOR_TEST_UNSTABLE=1 "$suite" --test-threads 1 "$@"
    else
        exec env -i PATH="$PATH" "$suite" --test-threads 1 "$@"
    fi
) >"$scratch/stdout" 2>"$scratch/stderr"
status=$?

{
    cat "$scratch/stdout"
    echo "--- standard error ---"
    cat "$scratch/stderr"
    echo "--- exit status $status ---"
} | LC_ALL=C sed -f "$here/normalise.sed"
