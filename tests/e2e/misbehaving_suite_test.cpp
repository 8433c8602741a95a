// Runs of a suite whose tests misbehave: they call exit(), panic where
// nothing can unwind, print and panic on threads they start themselves, and
// let exceptions escape. Each case checks what reaches the user, byte for
// byte where the run fixes it, and how the process ends.
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using namespace qor_test;

// Turns on the unstable options for every run, so that a case can ask for the json or junit format
// by its arguments alone.
ProcessResult run_suite(const std::vector<std::string>& arguments,
                        std::map<std::string, std::optional<std::string>> environment = {}) {
    // insert() does not replace an existing entry, so a case that sets this variable itself keeps
    // its own value.
    environment.insert({"QOR_TEST_UNSTABLE", "1"});
    return qor_test::run_in_clean_environment(test_paths::misbehaving_suite, arguments,
                                              {.environment = std::move(environment)});
}

std::string report(const std::string& thread, const std::string& file, const std::string& message) {
    return qor_test::panic_report(thread, qor_test::some_place_in("tests/misbehaving/" + file),
                                  message);
}

// Each search starts one character after the last match, so overlapping matches count too: `aa`
// occurs twice in `aaa`.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// --- exit() during the run ---------------------------------------------------

struct ExitCase {
    // Also serves as the name of the generated case, so it has to be unique and a valid GoogleTest
    // name.
    std::string test;
    // The value the test passes to exit(), which the message quotes. The suite itself ends with
    // 101 whatever it is.
    int status;
};

class ExitDuringRun : public testing::TestWithParam<ExitCase> {};

// Compares the whole output: the failed test's line is complete, while the line of the exiting
// test stops after `... ` because the process ends before there is a result. No list of failures
// or summary follows.
TEST_P(ExitDuringRun, EndsWithStatus101AndNamesTheTestAfterAFailureInSerial) {
    const ExitCase& c = GetParam();
    const ProcessResult result =
        run_suite({"--ignored", "--exact", "exit_a_fails_first", c.test, "--test-threads", "1"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.out,
              "\nrunning 2 tests\ntest exit_a_fails_first ... FAILED\ntest " + c.test + " ... ");
    EXPECT_EQ(result.err, "error: test `" + c.test + "` called exit(" + std::to_string(c.status) +
                              ") during the run\n");
}

// Checks the exit code and the message but not standard output. The message must be the same in
// every format, and it goes to standard error, outside the document.
TEST_P(ExitDuringRun, EndsWithStatus101InParallelInEveryFormat) {
    const ExitCase& c = GetParam();
    for (const std::vector<std::string>& format :
         {std::vector<std::string>{}, std::vector<std::string>{"--format", "junit"},
          std::vector<std::string>{"--format", "json"}}) {
        // The empty format stands for the default one. The `-Z` option is there for junit and json
        // and is passed in all three rounds.
        std::vector<std::string> arguments = {"--ignored", "--exact",         "exit_a_fails_first",
                                              c.test,      "--test-threads",  "2",
                                              "-Z",        "unstable-options"};
        arguments.insert(arguments.end(), format.begin(), format.end());
        const ProcessResult result = run_suite(arguments);
        EXPECT_EQ(result.exit_code, 101) << testing::PrintToString(format);
        EXPECT_EQ(result.err, "error: test `" + c.test + "` called exit(" +
                                  std::to_string(c.status) + ") during the run\n");
    }
}

// Two of the statuses are 0, which must not let an unfinished run pass for a success. Two of the
// cases call exit() from a thread of their own, and the message must still name the test that
// started it.
INSTANTIATE_TEST_SUITE_P(Statuses, ExitDuringRun,
                         testing::Values(ExitCase{"exit_zero", 0}, ExitCase{"exit_three", 3},
                                         ExitCase{"exit_on_std_thread", 0},
                                         ExitCase{"exit_on_pthread", 7}),
                         [](const auto& info) { return info.param.test; });

TEST(ExitOutsideTheRun, LeavesAPassingRunAndAForkedChildAlone) {
    // The test checks that its forked child's exit(5) ended the child with
    // status 5. The child exits with the run's memory in use, which
    // LeakSanitizer (when built in) would take for leaks.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    const ProcessResult result =
        run_suite({"--exact", "exit_in_forked_child"},
                  {{"ASAN_OPTIONS",
                    std::string(sanitizer_options ? sanitizer_options : "") + ":detect_leaks=0"}});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(contains(result.out, "test result: ok. 1 passed;")) << result.out;
}

// --- panics that cannot unwind ------------------------------------------------

struct NonUnwindingCase {
    std::string test;
    std::string message;
    bool no_capture;
};

class NonUnwindingPanic : public testing::TestWithParam<NonUnwindingCase> {};

// The expected texts are the same with and without capture. With capture, this shows that the text
// held back is written out before the process aborts; otherwise it would be lost.
TEST_P(NonUnwindingPanic, FlushesTheCapturedOutputThenReportsOnStandardErrorAndAborts) {
    const NonUnwindingCase& c = GetParam();
    std::vector<std::string> arguments = {"--ignored", "--exact", c.test, "--test-threads", "1"};
    if (c.no_capture)
        arguments.push_back("--no-capture");
    const ProcessResult result = run_suite(arguments);
    // The process must die by the signal, so there is no exit code to compare.
    EXPECT_EQ(result.signal, SIGABRT);
    // The test's line has no result and no summary follows: after the destructor's own print,
    // nothing more reaches standard output.
    EXPECT_EQ(result.out, "\nrunning 1 test\ntest " + c.test +
                              " ... misbehaving: printed before the destructor\n");
    EXPECT_EQ(normalised(result.err, hide_places),
              report(c.test, "non_unwinding_panics.cpp", c.message) + backtrace_note +
                  "thread caused non-unwinding panic. aborting.\n");
}

INSTANTIATE_TEST_SUITE_P(
    InADestructor, NonUnwindingPanic,
    testing::Values(
        NonUnwindingCase{"abort_panic_in_destructor", "misbehaving: destructor panicked", false},
        NonUnwindingCase{"abort_panic_in_destructor", "misbehaving: destructor panicked", true},
        NonUnwindingCase{"abort_check_in_destructor",
                         "check `tiles == 4` failed\n  left: 3\n right: 4", false},
        NonUnwindingCase{"abort_check_in_destructor",
                         "check `tiles == 4` failed\n  left: 3\n right: 4", true}),
    [](const auto& info) {
        // Each test appears twice, so the suffix is needed to keep the generated names apart:
        // GoogleTest refuses duplicates.
        return info.param.test + (info.param.no_capture ? "_no_capture" : "_captured");
    });

// --- threads started through the standard library and the C library ---------

const std::string thread_lines =
    "misbehaving: from std::thread\nmisbehaving: from std::jthread\n"
    "misbehaving: from std::async\nmisbehaving: from pthread_create\n"
    "misbehaving: from a nested thread\n";

TEST(StartedThreads, PrintIntoTheTestsCapturedOutput) {
    const ProcessResult result =
        run_suite({"--exact", "thread_output_is_captured", "--show-output"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    // Counted over the whole output, so a line that was captured and also printed directly would
    // show up as a sixth.
    EXPECT_EQ(occurrences(result.out, "misbehaving: from"), 5) << result.out;
    EXPECT_TRUE(
        contains(result.out, captured_output_header("thread_output_is_captured") + thread_lines))
        << result.out;
}

TEST(StartedThreads, KeepTheJsonDocumentWhole) {
    const ProcessResult result = run_suite(
        {"--exact", "thread_output_is_captured", "-Z", "unstable-options", "--format", "json"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    std::istringstream lines(result.out);
    // In this format each line is a JSON object of its own. Text that a thread printed past the
    // capture would make a line without the braces, or join one and spoil its start or end.
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("{") && line.ends_with("}")) << line;
    }
}

TEST(StartedThreads, PrintStraightThroughWithoutCapture) {
    const ProcessResult result =
        run_suite({"--exact", "thread_output_is_captured", "--no-capture"});
    EXPECT_EQ(result.exit_code, 0);
    // One of the five threads prints to standard error, so its line is here and the other four are
    // counted in standard output below. Under capture, all five lines appear together in one text.
    EXPECT_EQ(result.err, "misbehaving: from std::jthread\n");
    EXPECT_EQ(occurrences(result.out, "misbehaving: from"), 4) << result.out;
}

// Four reports in the order in which the test's threads fail. The note on backtraces follows the
// first alone, because it is given once in a run. Threads without a name appear as `<unnamed>`,
// and an exception that leaves a thread is reported like a panic.
const std::string thread_panic_reports =
    report("<unnamed>", "started_threads.cpp", "misbehaving: panic on std::thread") +
    backtrace_note +
    report("<unnamed>", "started_threads.cpp", "check `1 + 1 == 3` failed\n  left: 2\n right: 3") +
    report("<unnamed>", "started_threads.cpp", "misbehaving: panic on pthread_create") +
    report("<unnamed>", "started_threads.cpp",
           "uncaught exception of type `std::runtime_error`: misbehaving: thrown on std::thread");

TEST(StartedThreads, PanicsEndOnlyTheirThreadAndReportIntoTheCapturedOutput) {
    const ProcessResult result =
        run_suite({"--exact", "thread_panics_end_only_their_thread", "--show-output"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    // The line after the reports shows that the test went on to join its threads and finish,
    // although four of them had failed.
    EXPECT_TRUE(contains(normalised(result.out, hide_places),
                         captured_output_header("thread_panics_end_only_their_thread") +
                             thread_panic_reports + "misbehaving: threads joined\n"))
        << result.out;
}

TEST(StartedThreads, PanicsReportOnStandardErrorWithoutCapture) {
    const ProcessResult result =
        run_suite({"--exact", "thread_panics_end_only_their_thread", "--no-capture"});
    EXPECT_EQ(result.exit_code, 0);
    // Compares all of standard error, so a report printed twice or a message from the suite itself
    // would fail here.
    EXPECT_EQ(normalised(result.err, hide_places), thread_panic_reports);
    EXPECT_TRUE(contains(result.out, "misbehaving: threads joined\n")) << result.out;
}

TEST(StartedThreads, PanicsLeaveTheOtherTestsRunningInParallel) {
    // Without --exact the argument matches parts of names. `thread_` selects three tests, of which
    // the one with the failing std::async is ignored by default: hence 2 passed and 1 ignored.
    const ProcessResult result = run_suite({"thread_", "--test-threads", "2"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(contains(result.out, "test result: ok. 2 passed; 0 failed; 1 ignored;"))
        << result.out;
}

TEST(StartedThreads, AnAsyncPanicFailsTheTestThatGetsIt) {
    const ProcessResult result =
        run_suite({"--ignored", "--exact", "thread_async_panic_fails_the_test"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, "");
    const std::string out = normalised(result.out, hide_places);
    EXPECT_TRUE(contains(out, "test thread_async_panic_fails_the_test ... FAILED\n")) << out;
    // The expected text runs on to the `failures:` heading, so the panic must be reported once, by
    // the thread it happened on. Getting the result fails the test but must add no second report.
    EXPECT_TRUE(contains(
        out, captured_output_header("thread_async_panic_fails_the_test") +
                 report("<unnamed>", "started_threads.cpp", "misbehaving: panic in std::async") +
                 backtrace_note + "\n\nfailures:\n"))
        << out;
}

// --- names of payload types and escaped exceptions ---------------------------

TEST(PayloadTypes, AMismatchNamesTheTypeAsCppWritesIt) {
    // The tests run in order of their names, not of these arguments: payload_anonymous_struct
    // comes first, and so its report is the one that carries the backtrace note.
    const ProcessResult result = run_suite(
        {"--ignored", "--exact", "payload_int", "payload_anonymous_struct", "--test-threads", "1"});
    EXPECT_EQ(result.exit_code, 101);
    const std::string out = normalised(result.out, hide_places);
    for (const auto& [test, type, note] :
         {std::tuple<std::string, std::string, std::string>{
              "payload_anonymous_struct", "(anonymous namespace)::Grid", backtrace_note},
          {"payload_int", "int", ""}}) {
        EXPECT_TRUE(
            contains(out, captured_output_header(test) +
                              report(test, "payload_types.cpp", "<non-text panic payload>") + note +
                              "note: expected panic with string value,\n"
                              " found non-string value: `" +
                              type + "`\n     expected substring: \"tile\"\n"))
            << test << "\n"
            << out;
    }
}

// The line of the test's QOR_TEST and the column of its name, read from the source.
std::string definition_of(const std::string& test, const std::string& file) {
    std::ifstream source(std::string(test_paths::source_dir) + "/tests/misbehaving/" + file);
    // The comma ends the name, so a test whose name merely begins with this one is not taken for
    // it.
    const std::string opening = "QOR_TEST(" + test + ",";
    // Lines are counted from 1, as in the reports. The loop's step raises the number only after a
    // line has been looked at.
    std::size_t number = 1;
    for (std::string line; std::getline(source, line); ++number) {
        // find() counts from 0 and reports count columns from 1, and `QOR_TEST(` is 9 characters
        // long, so the name is at column + 9 + 1. For a definition at the start of a line that
        // gives 10.
        if (const std::size_t column = line.find(opening); column != std::string::npos)
            return std::to_string(number) + ":" + std::to_string(column + 10);
    }
    // Records the failure without ending the test. The empty place returned next then fails the
    // caller's comparison as well.
    ADD_FAILURE() << test << " not found in " << file;
    return {};
}

TEST(EscapedExceptions, AreReportedAtTheTestWithTheirType) {
    // As with the payload types, the order of the names decides: exception_not_standard runs first
    // and has the backtrace note.
    const ProcessResult result = run_suite({"--ignored", "--exact", "exception_out_of_range",
                                            "exception_not_standard", "--test-threads", "1"});
    EXPECT_EQ(result.exit_code, 101);
    // Places are not hidden here, unlike in the tests above, because the exact line and column are
    // what is being checked.
    const std::string out = normalised(result.out);
    // An `int` carries no text, so its message ends with the type. A standard exception adds what
    // it says about itself after a colon.
    for (const auto& [test, message, note] :
         {std::tuple<std::string, std::string, std::string>{
              "exception_not_standard", "uncaught exception of type `int`", backtrace_note},
          {"exception_out_of_range",
           "uncaught exception of type `std::out_of_range`: index 5 >= size 1", ""}}) {
        // An exception does not tell where it was thrown, so the report points to the test's
        // definition, which is looked up in the source at run time instead of being written here
        // as a fixed number.
        const std::string place = "tests/misbehaving/escaped_exceptions.cpp:" +
                                  definition_of(test, "escaped_exceptions.cpp");
        EXPECT_TRUE(contains(out, captured_output_header(test) +
                                      qor_test::panic_report(test, place, message) + note))
            << test << "\n"
            << out;
    }
}

}  // namespace
