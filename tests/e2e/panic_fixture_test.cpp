// Panic reports of tests run by the real harness: where each report lands and
// how a run ends when a panic cannot unwind or a test overflows its stack.
#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.hpp"

namespace {

using qor_test::ProcessResult;

// Defined above thread_reports on purpose: report() reads this string as its default argument, and
// globals in one source file are initialized from top to bottom. Moved below, it would still be
// unconstructed when thread_reports is built.
const std::string fixture_source = "tests/fixture_suite/panic_reports.cpp";
constexpr const char* backtrace_note =
    "note: run with `QOR_BACKTRACE=1` environment variable to display a backtrace\n";

// One test at a time, in name order; the backtrace setting as given (absent by default).
ProcessResult run_fixture(std::vector<std::string> arguments,
                          std::optional<std::string> backtrace = {}) {
    // A single thread keeps reports from interleaving, which the tests need because they compare
    // stretches of text that span several reports.
    arguments.insert(arguments.end(), {"--test-threads", "1"});
    return qor_test::run_process(QOR_FIXTURE_SUITE, arguments,
                                 {.environment = {{"QOR_BACKTRACE", std::move(backtrace)},
                                                  {"QOR_TEST_NOCAPTURE", std::nullopt}}});
}

// Thread ids and line:column pairs change from run to run and edit to edit.
std::string normalized(const std::string& text) {
    // The quote before and the space after tie the match to a report's header: "thread
    // 'panic_worker' (4711) panicked" becomes "thread 'panic_worker' (<tid>) panicked", while
    // other bracketed numbers stay as they are.
    const std::string ids = std::regex_replace(text, std::regex(R"(' \([0-9]+\) )"), "' (<tid>) ");
    return std::regex_replace(ids, std::regex(R"(:[0-9]+:[0-9]+:\n)"), ":<line>:<col>:\n");
}

// Builds text in its normalized form, placeholders included, so it can only be compared with
// output that went through normalized(). The leading newline is part of each report and shows up
// as a blank line after a section header.
std::string report(const std::string& thread, const std::string& message,
                   const std::string& file = fixture_source) {
    return "\nthread '" + thread + "' (<tid>) panicked at " + file + ":<line>:<col>:\n" + message +
           "\n";
}

std::string captured_section(const std::string& test) {
    return "\n---- " + test + " stdout ----\n";
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The parameter is the backtrace setting handed to run_fixture: absent, or "0". Both must give the
// same output, note included.
class CapturedReports : public testing::TestWithParam<std::optional<std::string>> {};

TEST_P(CapturedReports, EndTheFailedTestsOutputWithTheNoteInTheFirstOnly) {
    const ProcessResult result = run_fixture(
        {"--ignored", "--exact", "panic_first_failure", "panic_second_failure"}, GetParam());
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, "");
    // One unbroken string proves more than separate searches would: the note directly follows the
    // first report, and after the second report nothing comes before the list of failures.
    const std::string expected = captured_section("panic_first_failure") +
                                 report("panic_first_failure", "panic fixture: first failure") +
                                 backtrace_note + captured_section("panic_second_failure") +
                                 report("panic_second_failure", "panic fixture: second failure") +
                                 "\n\nfailures:\n";
    EXPECT_TRUE(contains(normalized(result.out), expected)) << result.out;
}

INSTANTIATE_TEST_SUITE_P(AbsentOrZero, CapturedReports,
                         testing::Values(std::nullopt, std::optional<std::string>("0")));

// The note stands between the two reports because only the first panic of a process prints it. The
// order is fixed too: the named thread has to panic before the unnamed one.
const std::string thread_reports = report("panic_worker", "panic fixture: named thread") +
                                   backtrace_note +
                                   report("<unnamed>", "panic fixture: unnamed thread");
const std::string joined_line = "panic fixture: threads joined\n";

TEST(ThreadReports, GoToStandardErrorAsTheyHappenWithoutCapture) {
    const ProcessResult result =
        run_fixture({"--exact", "panic_on_started_threads", "--no-capture"});
    // The run succeeds although two threads panicked, since a panic on a started thread does not
    // by itself fail the test that joined it.
    EXPECT_EQ(result.exit_code, 0);
    // The test writes its line to standard error after both threads ended.
    EXPECT_EQ(normalized(result.err), thread_reports + joined_line);
    EXPECT_TRUE(contains(result.out, "test panic_on_started_threads ... ok\n")) << result.out;
}

TEST(ThreadReports, LandInTheStartingTestsOutputWithCapture) {
    const ProcessResult result =
        run_fixture({"--exact", "panic_on_started_threads", "--show-output"});
    EXPECT_EQ(result.exit_code, 0);
    // Capture takes the panic reports but not the line the test writes to standard error itself,
    // so that line is all that remains here.
    EXPECT_EQ(result.err, joined_line);
    EXPECT_TRUE(contains(normalized(result.out),
                         captured_section("panic_on_started_threads") + thread_reports + "\n"))
        << result.out;
}

TEST(ShouldPanicWithText, PassesOnAMatchAndExplainsAMismatch) {
    const ProcessResult result =
        run_fixture({"--include-ignored", "--exact", "panic_expected_text_found",
                     "panic_expected_text_missing"});
    EXPECT_EQ(result.exit_code, 101);
    const std::string out = normalized(result.out);
    // The passing test's panic, reported first, took the note with its output.
    EXPECT_TRUE(contains(out, "test panic_expected_text_found - should panic ... ok\n")) << out;
    EXPECT_TRUE(contains(out, "test panic_expected_text_missing - should panic ... FAILED\n"))
        << out;
    // The explanation follows the report with no backtrace note between them. The message names
    // tile 8 while the test expects "tile 7", hence the mismatch.
    EXPECT_TRUE(contains(
        out, captured_section("panic_expected_text_missing") +
                 report("panic_expected_text_missing", "panic fixture: tile 8 did not answer") +
                 "note: panic did not contain expected string\n"
                 "      panic message: \"panic fixture: tile 8 did not answer\"\n"
                 " expected substring: \"tile 7\"\n"))
        << out;
    // Without --show-output a passing test gets no section, so the note it took appears nowhere in
    // this run.
    EXPECT_FALSE(contains(out, captured_section("panic_expected_text_found"))) << out;
}

TEST(PanicInDestructorWhileUnwinding, AbortsAfterBothReports) {
    const ProcessResult result =
        run_fixture({"--ignored", "--exact", "panic_in_destructor_while_unwinding"});
    EXPECT_EQ(result.signal, SIGABRT);
    const std::string test = "panic_in_destructor_while_unwinding";
    // The captured output is flushed before the last report, which cannot unwind.
    const std::string out = normalized(result.out);
    // Only the start is compared, because the stack frames after the last line differ between
    // builds. The second report carries a backtrace although none was requested.
    EXPECT_TRUE(out.starts_with(
        "\nrunning 1 test\ntest " + test + " ... " + report(test, "panic fixture: first panic") +
        backtrace_note + report(test, "panic fixture: destructor panicked") + "stack backtrace:\n"))
        << out;
    EXPECT_FALSE(contains(out, "test result:")) << out;
    // The last report names the harness's own source file instead of the fixture, and goes to
    // standard error, not to the captured output.
    EXPECT_EQ(normalized(result.err),
              report(test, "panic in a destructor during cleanup", "harness/panic/panic.cpp") +
                  "thread caused non-unwinding panic. aborting.\n");
}

TEST(StackOverflowInATest, AbortsWithoutAResult) {
#ifdef __SANITIZE_ADDRESS__
    // The skip returns from the test at once, so none of the checks below run in such a build.
    GTEST_SKIP() << "AddressSanitizer ends a stack overflow with its own fault handling";
#endif
    const ProcessResult result = run_fixture({"--ignored", "--exact", "panic_stack_overflow"});
    EXPECT_EQ(result.signal, SIGABRT);
    // The output stops right after the test's name, so the harness must have written that part out
    // before the body started; text still held in a buffer would be lost in the abort.
    EXPECT_EQ(result.out, "\nrunning 1 test\ntest panic_stack_overflow ... ");
    EXPECT_EQ(normalized(result.err),
              "\nthread 'panic_stack_overflow' (<tid>) has overflowed its stack\n"
              "fatal runtime error: stack overflow, aborting\n");
}

}  // namespace
