#!/usr/bin/env python3
"""Runs the proof programs built against the installed GoogleTest (the
reference) and against the compatibility layer, and requires the same tests
with the same outcomes.

usage: compare_outcomes.py WORKDIR REFERENCE COMPAT OWN_MAIN_REFERENCE OWN_MAIN_COMPAT

Each scenario runs both programs with the same --gtest_ flags and an XML
report; per test (`Suite.Name`) the outcome (passed, failed, disabled) and
the number of failures recorded must agree, and so must whether the run
passed. A test the reference reports as skipped passes in the compatibility
layer (it has no skipped outcome at run time; the skip message is in the
test's output). The listings of --gtest_list_tests must be the same text.
The compatibility program's sharding through GTEST_TOTAL_SHARDS and
GTEST_SHARD_INDEX must run every test once, and an unsupported flag must be
refused with an error that names it.
"""
import os
import re
import signal
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

CHECKS_FAILED = re.compile(r"^(\d+) check\(s\) failed")

SCENARIOS = {
    "everything": [],
    "filtered_with_disabled": [
        "--gtest_filter=TileGrid.*:DISABLED_*.*:*Rows*:*Containers*-*FailsTwice",
        "--gtest_also_run_disabled_tests",
    ],
    "shuffled": ["--gtest_shuffle", "--gtest_random_seed=7", "--gtest_filter=*Even*:Buffers*"],
    "repeated_brief": [
        "--gtest_filter=Comparisons.AllPass:TileGrid.Set*:Booleans.*",
        "--gtest_repeat=2",
        "--gtest_brief=1",
    ],
}

problems = []


# Under the thread sanitizer (QOR_COMPARE_RUNS_AGAIN_AFTER_A_HANG=1) a
# death test's child, forked while another thread held one of the
# sanitizer's own locks, can spin on that lock for ever. A run that does not
# end in its time is then ended with every process it started and run once
# more; anywhere else it fails at once.
RUNS_AGAIN_AFTER_A_HANG = os.environ.get("QOR_COMPARE_RUNS_AGAIN_AFTER_A_HANG") == "1"
RUN_TIME_LIMIT = 150 if RUNS_AGAIN_AFTER_A_HANG else 300


def run_once(command, env):
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = process.communicate(timeout=RUN_TIME_LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        raise
    return subprocess.CompletedProcess(command, process.returncode, out, err)


def run(program, arguments, environment=None):
    env = dict(os.environ)
    for name in ("GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "TEST_TOTAL_SHARDS",
                 "TEST_SHARD_INDEX", "XML_OUTPUT_FILE", "QOR_TEST_ISOLATION",
                 "QOR_COMPARE_RUNS_AGAIN_AFTER_A_HANG"):
        env.pop(name, None)
    env.update(environment or {})
    command = [program] + arguments
    try:
        return run_once(command, env)
    except subprocess.TimeoutExpired:
        if not RUNS_AGAIN_AFTER_A_HANG:
            raise
        print(f"note: {' '.join(command)} did not end in {RUN_TIME_LIMIT} s: run again",
              file=sys.stderr)
        return run_once(command, env)


def reference_outcome(testcase):
    failures = len(testcase.findall("failure"))
    if testcase.get("status") == "notrun" or testcase.get("result") == "suppressed":
        return ("disabled", 0)
    if failures:
        return ("failed", failures)
    # The compatibility layer passes a skipped test.
    return ("passed", 0)


def compat_outcome(testcase):
    failure = testcase.find("failure")
    if failure is not None:
        counted = CHECKS_FAILED.match(failure.get("message", ""))
        return ("failed", int(counted.group(1)) if counted else 1)
    if testcase.find("skipped") is not None:
        return ("disabled", 0)
    return ("passed", 0)


def outcomes(report, outcome_of):
    found = {}
    for testcase in ElementTree.parse(report).getroot().iter("testcase"):
        found[testcase.get("classname") + "." + testcase.get("name")] = outcome_of(testcase)
    return found


def compare_runs(label, reference, compat, arguments, workdir, environment=None,
                 side_environment=None):
    """`side_environment` maps a side to settings of its run alone."""
    reports = {}
    passed = {}
    for side, program, outcome_of in (("reference", reference, reference_outcome),
                                      ("compat", compat, compat_outcome)):
        report = os.path.join(workdir, f"{label}.{side}.xml")
        if os.path.exists(report):
            os.remove(report)
        settings = dict(environment or {})
        settings.update((side_environment or {}).get(side, {}))
        result = run(program, arguments + [f"--gtest_output=xml:{report}"], settings)
        if not os.path.exists(report):
            problems.append(f"{label}: {side} wrote no report (status {result.returncode})\n"
                            f"{result.stdout[-2000:]}\n{result.stderr[-2000:]}")
            return
        reports[side] = outcomes(report, outcome_of)
        passed[side] = result.returncode == 0
    expected, actual = reports["reference"], reports["compat"]
    for name in sorted(set(expected) | set(actual)):
        want, got = expected.get(name, "absent"), actual.get(name, "absent")
        # The reference leaves disabled tests out of some reports.
        if want == "absent" and got == ("disabled", 0):
            continue
        if want != got:
            problems.append(f"{label}: {name}: reference {want}, compat {got}")
    if passed["reference"] != passed["compat"]:
        problems.append(f"{label}: the reference run passed: {passed['reference']}, "
                        f"the compat run passed: {passed['compat']}")
    print(f"{label}: {len(expected)} tests compared")


def compare_listings(reference, compat, arguments):
    # The reference's main announces itself on the first line.
    expected = "".join(line for line in run(reference, ["--gtest_list_tests"] + arguments)
                       .stdout.splitlines(keepends=True) if not line.startswith("Running main()"))
    actual = run(compat, ["--gtest_list_tests"] + arguments)
    if actual.returncode != 0 or expected != actual.stdout:
        problems.append(f"listing {arguments}: status {actual.returncode}; reference:\n"
                        f"{expected}\ncompat:\n{actual.stdout}{actual.stderr}")


def ran_tests(report):
    return [name for name, outcome in outcomes(report, compat_outcome).items()
            if outcome[0] != "disabled"]


def check_sharding(compat, workdir):
    everything = ran_tests(os.path.join(workdir, "everything.compat.xml"))
    seen = []
    for index in range(3):
        report = os.path.join(workdir, f"shard{index}.compat.xml")
        run(compat, [f"--gtest_output=xml:{report}"],
            {"GTEST_TOTAL_SHARDS": "3", "GTEST_SHARD_INDEX": str(index)})
        seen += ran_tests(report)
    if sorted(seen) != sorted(everything):
        problems.append(f"sharding: the three shards ran {len(seen)} tests, "
                        f"the whole run {len(everything)}")


def check_unsupported_flag(compat):
    result = run(compat, ["--gtest_color=yes"])
    if result.returncode == 0 or "--gtest_color=yes" not in result.stderr:
        problems.append(f"an unsupported flag: status {result.returncode}, "
                        f"standard error {result.stderr!r}")


def listed_counts(program):
    """The count of the program's tests in its listing, and of its disabled ones."""
    total = disabled = 0
    suite = ""
    for line in run(program, ["--gtest_list_tests"]).stdout.splitlines():
        if line.startswith("Running main()") or not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.strip().rstrip(".")
            continue
        name = line.split()[0]
        total += 1
        if name.startswith("DISABLED_") or suite.split("/")[-1].startswith("DISABLED_") \
                or suite.startswith("DISABLED_"):
            disabled += 1
    return total, disabled


def compare_unit_test_api(reference, compat, workdir):
    # The tests of the UnitTestApi suite check the run's counts and seed
    # against these values (the suite has seven tests to run). Each program
    # is held to its own listing, which the listings' comparison holds to the
    # reference's.
    counts = {}
    for side, program in (("reference", reference), ("compat", compat)):
        total, disabled = listed_counts(program)
        counts[side] = {"UNIT_TEST_API_COUNTS": f"{total}:7:{disabled}"}
    compare_runs("unit_test_api", reference, compat,
                 ["--gtest_filter=UnitTestApi.*", "--gtest_random_seed=4321"], workdir,
                 {"UNIT_TEST_API_SEED": "4321"}, counts)


def main():
    workdir, reference, compat, own_reference, own_compat = sys.argv[1:6]
    os.makedirs(workdir, exist_ok=True)
    for label, arguments in SCENARIOS.items():
        compare_runs(label, reference, compat, arguments, workdir)
    compare_unit_test_api(reference, compat, workdir)
    compare_runs("own_main", own_reference, own_compat, [], workdir)
    # Its environment skips every test when there is no lab.
    compare_runs("own_main_no_lab", own_reference, own_compat, [], workdir,
                 {"CARD_LAB": "absent"})
    compare_listings(reference, compat, [])
    compare_listings(reference, compat, ["--gtest_filter=*EvenNumbers*:*Rows*:Buffers*:Standard*-*Fails*"])
    check_sharding(compat, workdir)
    check_unsupported_flag(compat)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
