#!/usr/bin/env python3
"""Reads the merged document of scripts/run-shards.sh as build servers do.

Usage: merged_totals.py RUN_SHARDS_SCRIPT EXECUTABLE [ARGS...]

Runs EXECUTABLE unsplit and as three shards, loads the merged document with
junitparser, and checks that the totals junitparser gives (from the root, and
from the testcases one by one) are the unsplit run's passed, failed and
ignored counts. Exits 77 when junitparser is not installed.
"""
import os
import re
import shutil
import subprocess
import sys

try:
    from junitparser import Error, Failure, JUnitXml, Skipped
except ImportError:
    print("junitparser is not installed (Debian package python3-junitparser)")
    sys.exit(77)

ENGINE_VARIABLES = ("TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", "TEST_SHARD_STATUS_FILE",
                    "XML_OUTPUT_FILE", "TESTBRIDGE_TEST_ONLY")


def environment():
    return {name: value for name, value in os.environ.items() if name not in ENGINE_VARIABLES}


def unsplit_counts(executable, arguments):
    run = subprocess.run([executable, *arguments], capture_output=True, text=True,
                         env=environment(), check=False)
    found = re.search(r"(\d+) passed; (\d+) failed; (\d+) ignored", run.stdout)
    if not found:
        sys.exit(f"no summary from {executable}:\n{run.stdout}{run.stderr}")
    return tuple(int(number) for number in found.groups())


def merged_document(script, executable, arguments):
    run = subprocess.run([script, "3", executable, *arguments], capture_output=True, text=True,
                         env=environment(), check=False)
    lines = run.stdout.splitlines()
    if len(lines) != 2:
        sys.exit(f"unexpected output of {script}:\n{run.stdout}{run.stderr}")
    return lines[1]


def case_counts(document):
    passed = failed = skipped = 0
    for suite in document:
        for case in suite:
            kinds = {type(result) for result in case.result}
            if kinds & {Failure, Error}:
                failed += 1
            elif Skipped in kinds:
                skipped += 1
            else:
                passed += 1
    return passed, failed, skipped


def main():
    script, executable, *arguments = sys.argv[1:]
    expected = unsplit_counts(executable, arguments)
    merged = merged_document(script, executable, arguments)
    try:
        document = JUnitXml.fromfile(merged)
    finally:
        shutil.rmtree(os.path.dirname(merged))
    # junitparser reads a missing count as one to compute, and a zero as None.
    tests = document.tests or 0
    failures = (document.failures or 0) + (document.errors or 0)
    skipped = document.skipped or 0
    from_root = (tests - failures - skipped, failures, skipped)
    from_cases = case_counts(document)
    print(f"{executable} {' '.join(arguments)}: unsplit {expected}, root {from_root}, "
          f"testcases {from_cases}")
    if from_root != expected or from_cases != expected:
        sys.exit("the merged document's totals are not the run's (passed, failed, ignored)")


if __name__ == "__main__":
    main()
