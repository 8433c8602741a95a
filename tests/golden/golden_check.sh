#!/usr/bin/env bash
# Compares the golden record of one case with its golden file, byte for byte.
#
# Usage: golden_check.sh SUITE CASE
#
# Exits 0 when they are equal; otherwise shows the differences and exits 1.
# scripts/update-golden.sh writes the golden files anew.
set -u

if [ "$#" -ne 2 ]; then
    echo "usage: golden_check.sh SUITE CASE" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
golden="$here/$2.golden"

recorded=$(mktemp) || exit 2
trap 'rm -f "$recorded"' EXIT
"$here/golden_record.sh" "$1" "$2" >"$recorded" || exit 2

if cmp -s "$golden" "$recorded"; then
    exit 0
fi
echo "$2: the fixture suite's output differs from $golden" >&2
echo "(regenerate with scripts/update-golden.sh when the change is intended)" >&2
diff -u "$golden" "$recorded" >&2
exit 1
