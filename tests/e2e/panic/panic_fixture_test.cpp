// Panic reports of tests run by the real harness: where each report lands and
// how a run ends when a panic cannot unwind or a test overflows its stack.
#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using namespace qor_test;

// Has to stay above `thread_reports`, which is built from it while the globals of this file are
// initialised in order of definition.
const std::string fixture_source = "tests/fixture_suite/panic_reports.cpp";

// One test at a time, in name order; the backtrace setting as given (absent by default).
ProcessResult run_fixture(std::vector<std::string> arguments,
                          std::optional<std::string> backtrace = {}) {
    // The backtrace note goes to the first report of the process, so with several test threads it
    // would be a matter of chance which test's output holds it.
    arguments.insert(arguments.end(), {"--test-threads", "1"});
    return qor_test::run_in_clean_environment(
        test_paths::fixture_suite, arguments,
        {.environment = {{"QOR_BACKTRACE", std::move(backtrace)}}});
}

// Builds the expected report with line and column hidden, to be compared with output normalised by
// `hide_places`. The other file is needed for the panic that the harness itself raises.
std::string report(const std::string& thread, const std::string& message,
                   const std::string& file = fixture_source) {
    return qor_test::panic_report(thread, qor_test::some_place_in(file), message);
}

// The parameter is the value of QOR_BACKTRACE: absent, or `0`. Both must give the note instead of
// a backtrace.
class CapturedReports : public testing::TestWithParam<std::optional<std::string>> {};

// The expected text runs without a gap from the first header to the list of failures, so finding
// it also shows that nothing stands between the two outputs and that the second has no note.
TEST_P(CapturedReports, EndTheFailedTestsOutputWithTheNoteInTheFirstOnly) {
    const ProcessResult result = run_fixture(
        {"--ignored", "--exact", "panic_first_failure", "panic_second_failure"}, GetParam());
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, "");
    const std::string expected = captured_output_header("panic_first_failure") +
                                 report("panic_first_failure", "panic fixture: first failure") +
                                 backtrace_note + captured_output_header("panic_second_failure") +
                                 report("panic_second_failure", "panic fixture: second failure") +
                                 "\n\nfailures:\n";
    EXPECT_TRUE(contains(normalised(result.out, hide_places), expected)) << result.out;
}

INSTANTIATE_TEST_SUITE_P(AbsentOrZero, CapturedReports,
                         testing::Values(std::nullopt, std::optional<std::string>("0")));

// The named thread's report comes first and takes the note. Both tests below can share this text
// because each starts a new process, where the note is shown afresh.
const std::string thread_reports = report("panic_worker", "panic fixture: named thread") +
                                   backtrace_note +
                                   report("<unnamed>", "panic fixture: unnamed thread");
// The fixture writes this line past the capture, so it is expected on standard error in both
// modes.
const std::string joined_line = "panic fixture: threads joined\n";

TEST(ThreadReports, GoToStandardErrorAsTheyHappenWithoutCapture) {
    const ProcessResult result =
        run_fixture({"--exact", "panic_on_started_threads", "--no-capture"});
    // The run succeeds: a panic on a started thread does not by itself fail the test that started
    // it.
    EXPECT_EQ(result.exit_code, 0);
    // The test writes its line to standard error after both threads ended.
    EXPECT_EQ(normalised(result.err, hide_places), thread_reports + joined_line);
    EXPECT_TRUE(contains(result.out, "test panic_on_started_threads ... ok\n")) << result.out;
}

// The test passes, so `--show-output` is needed to have its captured reports printed at all. Only
// the line written directly is left on standard error.
TEST(ThreadReports, LandInTheStartingTestsOutputWithCapture) {
    const ProcessResult result =
        run_fixture({"--exact", "panic_on_started_threads", "--show-output"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, joined_line);
    EXPECT_TRUE(
        contains(normalised(result.out, hide_places),
                 captured_output_header("panic_on_started_threads") + thread_reports + "\n"))
        << result.out;
}

TEST(ShouldPanicWithText, PassesOnAMatchAndExplainsAMismatch) {
    const ProcessResult result =
        run_fixture({"--include-ignored", "--exact", "panic_expected_text_found",
                     "panic_expected_text_missing"});
    EXPECT_EQ(result.exit_code, 101);
    const std::string out = normalised(result.out, hide_places);
    // The passing test's panic, reported first, took the note with its output.
    EXPECT_TRUE(contains(out, "test panic_expected_text_found - should panic ... ok\n")) << out;
    EXPECT_TRUE(contains(out, "test panic_expected_text_missing - should panic ... FAILED\n"))
        << out;
    // No backtrace note stands between the report and the explanation, since the other test's
    // panic has used it up.
    EXPECT_TRUE(contains(
        out, captured_output_header("panic_expected_text_missing") +
                 report("panic_expected_text_missing", "panic fixture: tile 8 did not answer") +
                 "note: panic did not contain expected string\n"
                 "      panic message: \"panic fixture: tile 8 did not answer\"\n"
                 " expected substring: \"tile 7\"\n"))
        << out;
    // Without `--show-output` the output of a passing test is dropped, even though it held a panic
    // report.
    EXPECT_FALSE(contains(out, captured_output_header("panic_expected_text_found"))) << out;
}

// Three reports are expected: the first panic, the destructor's panic with a backtrace, and the
// harness's own panic that ends the process.
TEST(PanicInDestructorWhileUnwinding, AbortsAfterBothReports) {
    const ProcessResult result =
        run_fixture({"--ignored", "--exact", "panic_in_destructor_while_unwinding"});
    EXPECT_EQ(result.signal, SIGABRT);
    const std::string test = "panic_in_destructor_while_unwinding";
    // The captured output is flushed before the last report, which cannot unwind.
    const std::string out = normalised(result.out, hide_places);
    // Only the beginning is compared, because the frames of the backtrace that follows depend on
    // the build.
    EXPECT_TRUE(out.starts_with(
        "\nrunning 1 test\ntest " + test + " ... " + report(test, "panic fixture: first panic") +
        backtrace_note + report(test, "panic fixture: destructor panicked") + "stack backtrace:\n"))
        << out;
    // The process ends inside the test, so no summary can follow.
    EXPECT_FALSE(contains(out, "test result:")) << out;
    // The last report names the harness's source, not the fixture's, and goes to standard error,
    // as the captured text has already been written out.
    EXPECT_EQ(normalised(result.err, hide_places),
              report(test, "panic in a destructor during cleanup", "harness/panic/panic.cpp") +
                  "thread caused non-unwinding panic. aborting.\n");
}

TEST(StackOverflowInATest, AbortsWithoutAResult) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer ends a stack overflow with its own fault handling";
#endif
    const ProcessResult result = run_fixture({"--ignored", "--exact", "panic_stack_overflow"});
    EXPECT_EQ(result.signal, SIGABRT);
    // An exact comparison: the output stops right after the test's name, which must have been
    // flushed before the test began.
    EXPECT_EQ(result.out, "\nrunning 1 test\ntest panic_stack_overflow ... ");
    EXPECT_EQ(normalised(result.err, hide_places),
              "\nthread 'panic_stack_overflow' (<tid>) has overflowed its stack\n"
              "fatal runtime error: stack overflow, aborting\n");
}

}  // namespace
