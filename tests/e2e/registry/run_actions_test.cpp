// A suite registered by code, whose bodies carry their own values, with
// actions at the start and the end of its run: when they run, in which order,
// and what a panic in one does to the run.
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::ProcessResult;

// Each test starts the suite binary as a child process through run_suite and judges the run by its
// exit code, the text of its two streams and, in the crash test, the report file. The environment
// argument selects process isolation, the action that is to panic, or the report path. The
// expected sums come from the values in the names table/1, table/2 and table/4, so a change to
// that table has to be followed here. The parameterised cases cross the two actions with both
// isolation settings.
ProcessResult run_suite(std::vector<std::string> arguments,
                        std::map<std::string, std::optional<std::string>> environment = {}) {
    // insert leaves an existing key alone, so a value the caller passed for this variable would
    // win over the 1.
    environment.insert({"QOR_TEST_UNSTABLE", "1"});
    return qor_test::run_in_clean_environment(test_paths::run_actions_suite, arguments,
                                              {.environment = std::move(environment)});
}

TEST(RunActions, StartBeforeTheRunAndEndAfterItsReportWithEveryValueSeen) {
    const ProcessResult result = run_suite({"--test-threads", "2"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // The text stops right before the elapsed time, which differs from run to run.
    const std::string report_and_end =
        "test result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in ";
    // starts_with requires the action's line to be the very first output, ahead of the blank line
    // and the test count.
    ASSERT_TRUE(result.out.starts_with("start action\n\nrunning 3 tests\n")) << result.out;
    // With two test threads the result lines have no fixed order, so each is searched for on its
    // own.
    EXPECT_NE(result.out.find("test table/1 ... ok\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("test table/4 ... ok\n"), std::string::npos) << result.out;
    const std::size_t summary = result.out.find(report_and_end);
    // This has to be fatal: substr would throw on npos.
    ASSERT_NE(summary, std::string::npos) << result.out;
    // Matching only the end steps over the elapsed time. The sum is 1 + 2 + 4 = 7, which shows
    // that each body saw its own value before the end action ran.
    EXPECT_TRUE(result.out.substr(summary).ends_with(
        "s\n\nregistered last, ends first\nend action after values summing to 7\n"))
        << result.out;
}

// The supervising process runs no action; its test process runs each once,
// around its tests, and the end action writes after the last result.
TEST(RunActions, ASupervisedRunHasThemRunOnceInTheTestProcess) {
    const ProcessResult result =
        run_suite({"--test-threads", "2"}, {{"QOR_TEST_ISOLATION", "process"}});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::size_t start = result.out.find("start action\n");
    ASSERT_NE(start, std::string::npos) << result.out;
    // The second search starts one character after the first match, so npos proves that the line
    // occurs exactly once.
    EXPECT_EQ(result.out.find("start action\n", start + 1), std::string::npos) << result.out;
    // The search text leaves out the sum, so that a second end action with another sum, such as 0
    // from a process that ran no tests, would be found too.
    const std::size_t end = result.out.find("end action after values summing to ");
    ASSERT_NE(end, std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("end action after values summing to ", end + 1), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("end action after values summing to 7\n"), end) << result.out;
    for (const std::string_view test : {"table/1", "table/2", "table/4"}) {
        const std::size_t reported = result.out.find("test " + std::string(test) + " ... ok\n");
        EXPECT_LT(start, reported) << result.out;
        // A missing result line gives npos, the largest size_t, which passes the comparison with
        // start and fails only this one.
        EXPECT_LT(reported, end) << result.out;
    }
}

TEST(RunActions, AFilterSelectsOneValueOfTheTable) {
    const ProcessResult result = run_suite({"--exact", "table/2"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // Only the body for 2 ran, so the sum is 2 and not 7.
    EXPECT_NE(result.out.find("end action after values summing to 2\n"), std::string::npos)
        << result.out;
}

TEST(RunActions, AListingRunsNoAction) {
    const ProcessResult result = run_suite({"--list"});
    EXPECT_EQ(result.exit_code, 0);
    // Comparing the whole output leaves no room for a line from either action.
    EXPECT_EQ(result.out, "table/1: test\ntable/2: test\ntable/4: test\n\n3 tests, 0 benchmarks\n");
}

// One case: the action that panics, the isolation setting, where an empty one is labelled thread,
// and whether result lines are expected.
struct PanickingAction {
    std::string action;
    std::optional<std::string> isolation;
    bool tests_run;
};

// Keeps the test's CTest name readable.
void PrintTo(const PanickingAction& c, std::ostream* out) {
    *out << c.action << " action, isolation " << c.isolation.value_or("thread");
}

class PanicInARunAction : public testing::TestWithParam<PanickingAction> {};

TEST_P(PanicInARunAction, FailsTheRunAndReportsThePanic) {
    const PanickingAction& c = GetParam();
    const ProcessResult result =
        run_suite({}, {{"RUN_ACTIONS_PANIC", c.action}, {"QOR_TEST_ISOLATION", c.isolation}});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_NE(result.err.find("panicked at"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("the " + c.action + " action failed"), std::string::npos)
        << result.err;
    // No test is blamed for the action's end of the child process.
    EXPECT_EQ(result.err.find("during the test"), std::string::npos) << result.err;
    // Every test is reported with its own outcome, the last one to end too.
    for (const std::string_view test : {"table/1", "table/2", "table/4"}) {
        // Comparing two truth values checks both directions: a panic in the end action must leave
        // all three result lines, one in the start action none.
        EXPECT_EQ(result.out.find("test " + std::string(test) + " ... ok") != std::string::npos,
                  c.tests_run)
            << result.out;
    }
}

// A supervised run whose test process crashes after the last result keeps
// every result and fails the run, in the summary and in the report file.
TEST(RunActions, ACrashAfterTheLastResultOfASupervisedRunKeepsTheResultsAndFailsTheRun) {
    qor_test::TempDir temp;
    const std::string report = temp.file("report.xml");
    const ProcessResult result =
        run_suite({"--test-threads", "2"}, {{"RUN_ACTIONS_PANIC", "end-crash"},
                                            {"QOR_TEST_ISOLATION", "process"},
                                            {"XML_OUTPUT_FILE", report}});
    EXPECT_EQ(result.exit_code, 101) << result.err;
    // The same sentence is expected twice: after "error: " on standard error and inside system-err
    // in the report file.
    const std::string error =
        "the test process ended after its last test: the test process was killed by signal 6 "
        "(SIGABRT)";
    EXPECT_NE(result.err.find("error: " + error + "\n"), std::string::npos) << result.err;
    for (const std::string_view test : {"table/1", "table/2", "table/4"})
        EXPECT_NE(result.out.find("test " + std::string(test) + " ... ok"), std::string::npos)
            << result.out;
    // The verdict is FAILED although no test failed; the report file makes the same split with
    // failures 0 and errors 1.
    EXPECT_NE(result.out.find("\ntest result: FAILED. 3 passed; 0 failed;"), std::string::npos)
        << result.out;
    const std::string document = qor_test::read_file(report);
    EXPECT_NE(document.find(R"( tests="3" failures="0" errors="1" )"), std::string::npos)
        << document;
    EXPECT_NE(document.find("<system-err>" + error + "</system-err>"), std::string::npos)
        << document;
}

INSTANTIATE_TEST_SUITE_P(EachActionAndIsolation, PanicInARunAction,
                         testing::Values(PanickingAction{"start", std::nullopt, false},
                                         PanickingAction{"end", std::nullopt, true},
                                         PanickingAction{"start", "process", false},
                                         PanickingAction{"end", "process", true}),
                         [](const testing::TestParamInfo<PanickingAction>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique; this gives start_thread, end_thread,
                             // start_process and end_process.
                             return info.param.action + "_" +
                                    info.param.isolation.value_or("thread");
                         });

}  // namespace
