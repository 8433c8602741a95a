// Runs of a suite whose tests misbehave: they call exit(), panic where
// nothing can unwind, print and panic on threads they start themselves, and
// let exceptions escape. Each case checks what reaches the user, byte for
// byte where the run fixes it, and how the process ends.
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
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

// The environment map is taken by value so that an entry can be added to it and the whole then
// moved into the options. With no map given, the suite gets the one entry added here.
ProcessResult run_suite(const std::vector<std::string>& arguments,
                        std::map<std::string, std::optional<std::string>> environment = {}) {
    // insert leaves an entry that is already there as it is, so a caller that passes its own
    // QOR_TEST_UNSTABLE keeps its value.
    environment.insert({"QOR_TEST_UNSTABLE", "1"});
    return qor_test::run_in_clean_environment(test_paths::misbehaving_suite, arguments,
                                              {.environment = std::move(environment)});
}

// The expected text of one panic in a source of tests/misbehaving, with some_place_in standing for
// the place. It can therefore only be compared with output that went through normalised with
// hide_places; a test that checks the exact place calls panic_report itself.
std::string report(const std::string& thread, const std::string& file, const std::string& message) {
    return qor_test::panic_report(thread, qor_test::some_place_in("tests/misbehaving/" + file),
                                  message);
}

// The search resumes one character after the start of the last match, so overlapping matches count
// too: "aa" occurs twice in "aaa". An empty part still ends the loop, as find gives npos once the
// start is past the end of the text.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// --- exit() during the run ---------------------------------------------------

struct ExitCase {
    // Also serves as the name of the GoogleTest parameter, so it must be unique among the cases
    // and hold only letters, digits and underscores.
    std::string test;
    std::string call;  // exit or quick_exit
    // What the test passes to the call. It shows up in the error message only: the process is
    // expected to end with 101 whatever stands here.
    int status;
};

// ExitCase{"exit_three", "exit", 3} gives "error: test `exit_three` called exit(3) during the run"
// and a newline. It is compared with the whole of standard error, so nothing else may be printed
// there.
std::string exit_error(const ExitCase& c) {
    return "error: test `" + c.test + "` called " + c.call + "(" + std::to_string(c.status) +
           ") during the run\n";
}

class ExitDuringRun : public testing::TestWithParam<ExitCase> {};

// One test thread makes the output the same in each run, which is why standard output can be
// compared as a whole here and not in the parallel case below.
TEST_P(ExitDuringRun, EndsWithStatus101AndNamesTheTestAfterAFailureInSerial) {
    const ExitCase& c = GetParam();
    const ProcessResult result =
        run_suite({"--ignored", "--exact", "exit_a_fails_first", c.test, "--test-threads", "1"});
    // The cases with status 0 matter most here: a test that calls exit(0) must not make an
    // unfinished run look like a passed one to whoever reads the status.
    EXPECT_EQ(result.exit_code, 101);
    // The text stops in the middle of a line, after "... ", since the second test never gets a
    // result. The first test's failure has only its FAILED line: no failure details and no summary
    // follow.
    EXPECT_EQ(result.out,
              "\nrunning 2 tests\ntest exit_a_fails_first ... FAILED\ntest " + c.test + " ... ");
    EXPECT_EQ(result.err, exit_error(c));
}

// With two test threads, how much of the report is out when the exit comes depends on timing, so
// only the status and standard error are checked.
TEST_P(ExitDuringRun, EndsWithStatus101InParallelInEveryFormat) {
    const ExitCase& c = GetParam();
    // The empty list stands for the default format: it adds no --format argument at all.
    for (const std::vector<std::string>& format :
         {std::vector<std::string>{}, std::vector<std::string>{"--format", "junit"},
          std::vector<std::string>{"--format", "json"}}) {
        // The unstable options are switched on for the default format as well, so the three runs
        // differ in nothing but the format.
        std::vector<std::string> arguments = {"--ignored", "--exact",         "exit_a_fails_first",
                                              c.test,      "--test-threads",  "2",
                                              "-Z",        "unstable-options"};
        arguments.insert(arguments.end(), format.begin(), format.end());
        const ProcessResult result = run_suite(arguments);
        // The format goes into the failure message because the loop runs all three inside one
        // test, whose name doesn't tell them apart.
        EXPECT_EQ(result.exit_code, 101) << testing::PrintToString(format);
        EXPECT_EQ(result.err, exit_error(c));
    }
}

// The cases cross zero and nonzero statuses with calls from the test itself and from threads it
// started. quick_exit has its own cases because it runs the at_quick_exit handlers and not those
// of atexit, so a guard on one doesn't cover the other.
INSTANTIATE_TEST_SUITE_P(Statuses, ExitDuringRun,
                         testing::Values(ExitCase{"exit_zero", "exit", 0},
                                         ExitCase{"exit_three", "exit", 3},
                                         ExitCase{"exit_on_std_thread", "exit", 0},
                                         ExitCase{"exit_on_pthread", "exit", 7},
                                         ExitCase{"quick_exit_zero", "quick_exit", 0},
                                         ExitCase{"quick_exit_on_std_thread", "quick_exit", 4}),
                         [](const auto& info) { return info.param.test; });

// The counterpart of ExitDuringRun: an exit in a forked child is the child's own affair and must
// not be reported as an exit of the run, hence the empty standard error.
TEST(ExitOutsideTheRun, LeavesAPassingRunAndAForkedChildAlone) {
    // The test checks that its forked child's exit(5) ended the child with
    // status 5. The child exits with the run's memory in use, which
    // LeakSanitizer (when built in) would take for leaks.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    // The leak setting is appended to the options already in force, so those still apply. The null
    // check is needed because a std::string can't be built from the null pointer getenv returns
    // for an unset variable; the value is then ":detect_leaks=0".
    const ProcessResult result =
        run_suite({"--exact", "exit_in_forked_child"},
                  {{"ASAN_OPTIONS",
                    std::string(sanitizer_options ? sanitizer_options : "") + ":detect_leaks=0"}});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(contains(result.out, "test result: ok. 1 passed;")) << result.out;
}

// The panic happens in the child while the parent's test passes, so the run ends with 0 although a
// full panic report stands on standard error.
TEST(ForkedChild, EndsWithStatus101AfterAPanicAndReportsOnItsStandardError) {
    // The test itself checks the child's exit status.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    // Both a serial and a parallel run are tried, and the expected output is the same for both.
    for (const char* threads : {"1", "2"}) {
        const ProcessResult result =
            run_suite({"--exact", "panic_in_forked_child", "--test-threads", threads},
                      {{"ASAN_OPTIONS", std::string(sanitizer_options ? sanitizer_options : "") +
                                            ":detect_leaks=0"}});
        EXPECT_EQ(result.exit_code, 0) << result.out;
        EXPECT_TRUE(contains(result.out, "test result: ok. 1 passed;")) << result.out;
        // The comparison is exact, so the report must come once, followed by the backtrace note
        // and nothing more.
        EXPECT_EQ(normalised(result.err, hide_places),
                  report("panic_in_forked_child", "forked_child.cpp",
                         "misbehaving: panic in the forked child") +
                      backtrace_note);
    }
}

// --- panics that cannot unwind ------------------------------------------------

struct NonUnwindingCase {
    // Appears twice in the list of cases, once for each value of no_capture, so it can't name a
    // case alone.
    std::string test;
    std::string message;
    // Only changes the arguments of the run. The expected output and standard error are the same
    // with and without capture.
    bool no_capture;
};

class NonUnwindingPanic : public testing::TestWithParam<NonUnwindingCase> {};

// With capture on, the line printed before the destructor is still held back when the panic comes.
// The abort would lose it, so it has to be written out first; the run without capture gives the
// text to match.
TEST_P(NonUnwindingPanic, FlushesTheCapturedOutputThenReportsOnStandardErrorAndAborts) {
    const NonUnwindingCase& c = GetParam();
    std::vector<std::string> arguments = {"--ignored", "--exact", c.test, "--test-threads", "1"};
    if (c.no_capture)
        arguments.push_back("--no-capture");
    const ProcessResult result = run_suite(arguments);
    // The process must die by the signal itself, so the check is on signal and not on an exit
    // code.
    EXPECT_EQ(result.signal, SIGABRT);
    // The printed text follows "... " directly, as the test's result is never written.
    EXPECT_EQ(result.out, "\nrunning 1 test\ntest " + c.test +
                              " ... misbehaving: printed before the destructor\n");
    // Checks the order as well as the text: the panic's report, the backtrace note, then the line
    // that announces the abort. All of it goes to standard error even when the test's output is
    // captured.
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
        // The suffix keeps the names unique, as GoogleTest demands: abort_panic_in_destructor
        // becomes abort_panic_in_destructor_captured and abort_panic_in_destructor_no_capture.
        return info.param.test + (info.param.no_capture ? "_no_capture" : "_captured");
    });

// --- std::terminate -----------------------------------------------------------

struct TerminateCase {
    std::string test;
    // The text expected after "called std::terminate: ", which is either the exception in flight
    // or the statement that there is none.
    std::string reason;
};

class TerminateDuringRun : public testing::TestWithParam<TerminateCase> {};

// The captured line has to come out before the abort here too. Both capture modes run inside one
// test, so each check prints no_capture to tell which of them failed.
TEST_P(TerminateDuringRun, FlushesTheCapturedOutputNamesTheTestAndAborts) {
    const TerminateCase& c = GetParam();
    for (const bool no_capture : {false, true}) {
        std::vector<std::string> arguments = {"--ignored", "--exact", c.test, "--test-threads",
                                              "1"};
        if (no_capture)
            arguments.push_back("--no-capture");
        const ProcessResult result = run_suite(arguments);
        EXPECT_EQ(result.signal, SIGABRT) << no_capture;
        EXPECT_EQ(result.out, "\nrunning 1 test\ntest " + c.test +
                                  " ... misbehaving: printed before std::terminate\n")
            << no_capture;
        // This message carries no source place, so standard error is compared as it is, without
        // normalising. The test is named even when a thread it started made the call.
        EXPECT_EQ(result.err,
                  "error: test `" + c.test + "` called std::terminate: " + c.reason + "\n")
            << no_capture;
    }
}

const std::string thrown_through_noexcept =
    "exception of type `std::runtime_error`: misbehaving: thrown through noexcept";

// An exception that leaves a noexcept function, or the function of a std::thread, ends in
// std::terminate with that exception in flight. Destroying a std::thread that is still joinable
// calls std::terminate with no exception at all, hence the other reason.
INSTANTIATE_TEST_SUITE_P(
    Calls, TerminateDuringRun,
    testing::Values(TerminateCase{"terminate_through_noexcept", thrown_through_noexcept},
                    TerminateCase{"terminate_on_started_thread", thrown_through_noexcept},
                    TerminateCase{"terminate_joinable_thread", "no exception in flight"}),
    [](const auto& info) { return info.param.test; });

// --- threads started through the standard library and the C library ---------

const std::string thread_lines =
    "misbehaving: from std::thread\nmisbehaving: from std::jthread\n"
    "misbehaving: from std::async\nmisbehaving: from pthread_create\n"
    "misbehaving: from a nested thread\n";

// A passing test's output appears only with --show-output. The five lines must stand together and
// in this order right below the test's header.
TEST(StartedThreads, PrintIntoTheTestsCapturedOutput) {
    const ProcessResult result =
        run_suite({"--exact", "thread_output_is_captured", "--show-output"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    // Counts over the whole of standard output: a line that reached it both directly and through
    // the capture would make the count more than 5.
    EXPECT_EQ(occurrences(result.out, "misbehaving: from"), 5) << result.out;
    EXPECT_TRUE(
        contains(result.out, captured_output_header("thread_output_is_captured") + thread_lines))
        << result.out;
}

// Text from a thread that slipped past the capture would stand between the JSON objects or inside
// one of them. The check looks at both ends of each line and doesn't parse it.
TEST(StartedThreads, KeepTheJsonDocumentWhole) {
    const ProcessResult result = run_suite(
        {"--exact", "thread_output_is_captured", "-Z", "unstable-options", "--format", "json"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("{") && line.ends_with("}")) << line;
    }
}

// Without capture the five lines split by stream: the one from std::jthread goes to standard error
// and the other four to standard output. Under capture they share one block.
TEST(StartedThreads, PrintStraightThroughWithoutCapture) {
    const ProcessResult result =
        run_suite({"--exact", "thread_output_is_captured", "--no-capture"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "misbehaving: from std::jthread\n");
    EXPECT_EQ(occurrences(result.out, "misbehaving: from"), 4) << result.out;
}

// The four reports in the order in which the test's threads panic. Only the first carries the
// backtrace note, and the threads have no name of their own, so each report says "<unnamed>".
const std::string thread_panic_reports =
    report("<unnamed>", "started_threads.cpp", "misbehaving: panic on std::thread") +
    backtrace_note +
    report("<unnamed>", "started_threads.cpp", "check `1 + 1 == 3` failed\n  left: 2\n right: 3") +
    report("<unnamed>", "started_threads.cpp", "misbehaving: panic on pthread_create") +
    report("<unnamed>", "started_threads.cpp",
           "uncaught exception of type `std::runtime_error`: misbehaving: thrown on std::thread");

// The number must match the count of reports in thread_panic_reports; a panic added to the test
// changes both.
const std::string panicked_threads_note = "note: 4 thread(s) started by the test panicked\n";

// Each panic ends its thread only: the test goes on, and fails at its end.
TEST(StartedThreads, PanicsFailTheTestWithTheirReportsInItsOutput) {
    const ProcessResult result = run_suite({"--ignored", "--exact", "thread_panics_fail_the_test"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, "");
    const std::string out = normalised(result.out, hide_places);
    EXPECT_TRUE(contains(out, "test thread_panics_fail_the_test ... FAILED\n")) << out;
    // The line about the joined threads stands after the reports, which shows that the test went
    // on past the panics. The note with the count comes last, when the test ends.
    EXPECT_TRUE(contains(out, captured_output_header("thread_panics_fail_the_test") +
                                  thread_panic_reports + "misbehaving: threads joined\n" +
                                  panicked_threads_note))
        << out;
}

TEST(StartedThreads, PanicsReportOnStandardErrorWithoutCaptureAndFailTheTest) {
    const ProcessResult result =
        run_suite({"--ignored", "--exact", "thread_panics_fail_the_test", "--no-capture"});
    EXPECT_EQ(result.exit_code, 101);
    // Standard error holds the four reports and nothing else; what the test prints itself goes to
    // standard output.
    EXPECT_EQ(normalised(result.err, hide_places), thread_panic_reports);
    EXPECT_TRUE(contains(result.out, "misbehaving: threads joined\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "test thread_panics_fail_the_test ... FAILED\n"))
        << result.out;
}

TEST(StartedThreads, PanicsLeaveTheOtherTestsRunningInParallel) {
    // Without --exact the argument selects by part of a name. Its trailing underscore matters:
    // names such as exit_on_std_thread and terminate_on_started_thread end in "thread" and stay
    // out, and those tests would end the whole run.
    const ProcessResult result = run_suite({"thread_", "--include-ignored", "--test-threads", "2"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(contains(result.out, "test thread_output_is_captured ... ok\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "test thread_async_exception_reaches_its_future ... ok\n"))
        << result.out;
    // The two that pass are checked above; the two that fail are thread_panics_fail_the_test and
    // thread_async_panic_fails_the_test.
    EXPECT_TRUE(contains(result.out, "test result: FAILED. 2 passed; 2 failed; 0 ignored;"))
        << result.out;
}

// std::async stores an exception in the future, and get throws it again in the caller. Since the
// test catches it there, the run passes.
TEST(StartedThreads, AnAsyncExceptionGoesToItsFutureAlone) {
    const ProcessResult result =
        run_suite({"--exact", "thread_async_exception_reaches_its_future", "--show-output"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(contains(result.out,
                         "misbehaving: the future held: misbehaving: thrown in "
                         "std::async\n"))
        << result.out;
    // No panic report may appear: an exception that found its way into the future must not also be
    // treated as one that escaped a thread.
    EXPECT_FALSE(contains(result.out, "panicked")) << result.out;
}

TEST(StartedThreads, AnAsyncPanicFailsTheTestThatGetsIt) {
    const ProcessResult result =
        run_suite({"--ignored", "--exact", "thread_async_panic_fails_the_test"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, "");
    const std::string out = normalised(result.out, hide_places);
    EXPECT_TRUE(contains(out, "test thread_async_panic_fails_the_test ... FAILED\n")) << out;
    // Ending the expected text with the start of the failures list shows that the panic is
    // reported once, on the thread where it happened. Neither a second report from the test's
    // thread nor a count of panicked threads follows.
    EXPECT_TRUE(contains(
        out, captured_output_header("thread_async_panic_fails_the_test") +
                 report("<unnamed>", "started_threads.cpp", "misbehaving: panic in std::async") +
                 backtrace_note + "\n\nfailures:\n"))
        << out;
}

// --- failed checks whose panic test code caught -------------------------------

// The check's report, then the end-of-test panic at the same check.
std::string swallowed_check(const std::string& thread, const std::string& message) {
    // Makes one report, so callers use it twice: once for the check, on the thread where it
    // failed, and once under the test's name for the panic at the end.
    return report(thread, "swallowed_checks.cpp", message);
}

// The three tests run on one thread, so it is fixed which report is the first of the run and
// carries the backtrace note.
TEST(SwallowedChecks, FailTheTestAtItsEnd) {
    const ProcessResult result =
        run_suite({"--ignored", "--exact", "swallowed_check_by_catch_all",
                   "swallowed_check_before_the_expected_panic", "swallowed_check_from_a_future",
                   "--test-threads", "1"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, "");
    const std::string out = normalised(result.out, hide_places);
    EXPECT_TRUE(contains(out, "test result: FAILED. 0 passed; 3 failed;")) << out;
    EXPECT_TRUE(
        contains(out, captured_output_header("swallowed_check_by_catch_all") +
                          swallowed_check("swallowed_check_by_catch_all",
                                          "check `2 + 2 == 5` failed\n  left: 4\n right: 5") +
                          "misbehaving: caught the check's panic\n" +
                          swallowed_check("swallowed_check_by_catch_all", "1 check(s) failed")))
        << out;
    // The expected panic came, but a check failed before it. This test runs
    // first, so its first report carries the note.
    const std::string should_panic =
        captured_output_header("swallowed_check_before_the_expected_panic");
    EXPECT_TRUE(contains(out, should_panic +
                                  swallowed_check("swallowed_check_before_the_expected_panic",
                                                  "check `false` failed: tile 3 answered") +
                                  backtrace_note +
                                  swallowed_check("swallowed_check_before_the_expected_panic",
                                                  "misbehaving: tile 7 gone")))
        << out;
    // The note is searched for from the start of this test's section and must come before the next
    // test's header, so a note in another section doesn't count. A missing note gives npos, which
    // is not less than the header's position, and the check fails.
    const std::size_t section = out.find(should_panic);
    EXPECT_TRUE(section != std::string::npos &&
                out.find("note: 1 check(s) failed\n", section) <
                    out.find(captured_output_header("swallowed_check_by_catch_all")))
        << out;
    // The check failed on a thread without a name, yet it counts against the test that started it:
    // the closing report bears the test's name.
    EXPECT_TRUE(contains(
        out, captured_output_header("swallowed_check_from_a_future") +
                 swallowed_check("<unnamed>", "check `3 < 1` failed\n  left: 3\n right: 1") +
                 "misbehaving: the future held the check's panic\n" +
                 swallowed_check("swallowed_check_from_a_future", "1 check(s) failed")))
        << out;
}

// A check's panic that reaches the harness is dealt with as any panic.
TEST(SwallowedChecks, AnExpectedOrHandedBackCheckPanicStillPasses) {
    // The counterpart of the test above: here the check's panic is the one the test expects, or
    // comes back to it through a join, so the failed check must not be counted against the test
    // once more.
    const ProcessResult result = run_suite({"--exact", "swallowed_check_is_the_expected_panic",
                                            "swallowed_check_handed_back_by_join"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(contains(result.out, "test result: ok. 2 passed; 0 failed;")) << result.out;
}

// --- a test's own thread that ends without returning -------------------------

// The run goes on after each: the neighbour runs, and the summary comes.
TEST(EarlyThreadExit, FailsTheTestAndTheRunGoesOn) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer fails its own stack check when a thread ends by pthread_exit";
#endif
    // The name part selects three tests: the two that end their thread early and the neighbour
    // that shows the run going on.
    const ProcessResult result =
        run_suite({"--ignored", "early_exit_", "--test-threads", "1", "--show-output"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, "");
    const std::string& out = result.out;
    // The first element spells out its type because a bare brace list has none to deduce; the
    // second element then takes the same type.
    for (const auto& [test, line] :
         {std::pair<std::string, std::string>{"early_exit_by_posix_exit", "before pthread_exit"},
          {"early_exit_by_cancellation", "before the cancellation"}}) {
        EXPECT_TRUE(contains(out, "test " + test + " ... FAILED\n")) << out;
        // The note follows the test's last print directly, so what was captured before the thread
        // ended is kept.
        EXPECT_TRUE(contains(out, captured_output_header(test) + "misbehaving: " + line +
                                      "\nnote: the test's thread exited without returning\n"))
            << out;
    }
    // The whole output is shown because of --show-output, so this text would appear if the test
    // had gone on past its cancellation.
    EXPECT_FALSE(contains(out, "misbehaving: not cancelled")) << out;
    EXPECT_TRUE(contains(out, "test early_exit_neighbour_passes ... ok\n")) << out;
    EXPECT_TRUE(contains(out, "test result: FAILED. 1 passed; 2 failed;")) << out;
}

TEST(StartedThreads, APanicOnTheSmallestStackIsReportedWithoutBacktrace) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's frames need more than a 16 KiB stack before any report";
#endif
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "threads under ThreadSanitizer get more stack than they ask for";
#endif
    // QOR_BACKTRACE is set so that a backtrace is asked for; the report must then explain why
    // there is none. The second test fails as well, and its result shows that the run outlived the
    // panic on the small stack.
    const ProcessResult result = run_suite({"--ignored", "--exact", "panic_on_small_stack_thread",
                                            "exit_a_fails_first", "--test-threads", "1"},
                                           {{"QOR_BACKTRACE", "1"}});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, "");
    const std::string out = normalised(result.out, hide_places);
    EXPECT_TRUE(contains(out, "test panic_on_small_stack_thread ... FAILED\n")) << out;
    EXPECT_TRUE(contains(out, "test result: FAILED. 0 passed; 2 failed;")) << out;
    const std::string reported =
        captured_output_header("panic_on_small_stack_thread") +
        report("<unnamed>", "small_stack.cpp", "misbehaving: panic on a 16 KiB stack");
    const std::size_t at = out.find(reported);
    // Stops the test here if the report is missing, since the position is used to cut the text
    // below.
    ASSERT_NE(at, std::string::npos) << out;
    // The rest begins right after the report, so the note has to follow it with nothing between. A
    // pattern is used because the number of KiB left on the stack isn't fixed.
    EXPECT_TRUE(
        std::regex_search(out.substr(at + reported.size()),
                          std::regex("^note: no backtrace: only [0-9]+ KiB of this "
                                     "thread's stack are left, too little to collect one\n")))
        << out;
}

// --- names of payload types and escaped exceptions ---------------------------

TEST(PayloadTypes, AMismatchNamesTheTypeAsCppWritesIt) {
    // The arguments name payload_int first, but the backtrace note is expected with
    // payload_anonymous_struct: the order of the arguments doesn't set the order of the run.
    const ProcessResult result = run_suite(
        {"--ignored", "--exact", "payload_int", "payload_anonymous_struct", "--test-threads", "1"});
    EXPECT_EQ(result.exit_code, 101);
    const std::string out = normalised(result.out, hide_places);
    for (const auto& [test, type, note] :
         {std::tuple<std::string, std::string, std::string>{
              "payload_anonymous_struct", "(anonymous namespace)::Grid", backtrace_note},
          {"payload_int", "int", ""}}) {
        // The type must read as in source code, "int" and not the "i" that typeid gives under the
        // Itanium ABI. Each test expected a panic whose text contains "tile", and a payload that
        // isn't text can't match it.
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
    // Reading the place from the source keeps the expectation right when lines are added to that
    // file. The result has the form "line:column", both counted from 1.
    std::ifstream source(std::string(test_paths::source_dir) + "/tests/misbehaving/" + file);
    // The comma closes the name, so a test whose name merely begins with this one is not taken for
    // it.
    const std::string opening = "QOR_TEST(" + test + ",";
    std::size_t number = 1;
    for (std::string line; std::getline(source, line); ++number) {
        // find counts from 0 and "QOR_TEST(" is 9 characters long, so the name starts at column +
        // 9, or column + 10 when counted from 1. A QOR_TEST at the start of its line gives column
        // 10.
        if (const std::size_t column = line.find(opening); column != std::string::npos)
            return std::to_string(number) + ":" + std::to_string(column + 10);
    }
    // Reached also when the file can't be opened, as the first getline then fails. ADD_FAILURE
    // records the failure without leaving the function, so an empty place is returned and the
    // caller goes on.
    ADD_FAILURE() << test << " not found in " << file;
    return {};
}

TEST(EscapedExceptions, AreReportedAtTheTestWithTheirType) {
    const ProcessResult result = run_suite({"--ignored", "--exact", "exception_out_of_range",
                                            "exception_not_standard", "--test-threads", "1"});
    EXPECT_EQ(result.exit_code, 101);
    // Places are not hidden here, unlike in the other tests, because the exact line and column are
    // what this test checks.
    const std::string out = normalised(result.out);
    // An int has no what(), so its message ends with the type; the standard exception adds its
    // text after a colon. As with the payload types, the note belongs to the test that runs first,
    // not to the first one in the arguments.
    for (const auto& [test, message, note] :
         {std::tuple<std::string, std::string, std::string>{
              "exception_not_standard", "uncaught exception of type `int`", backtrace_note},
          {"exception_out_of_range",
           "uncaught exception of type `std::out_of_range`: index 5 >= size 1", ""}}) {
        const std::string place = "tests/misbehaving/escaped_exceptions.cpp:" +
                                  definition_of(test, "escaped_exceptions.cpp");
        EXPECT_TRUE(contains(out, captured_output_header(test) +
                                      qor_test::panic_report(test, place, message) + note))
            << test << "\n"
            << out;
    }
}

// --- descriptor 1 replaced during the run ----------------------------------

// The report keeps the standard output the run started with: the test's own
// result and the summary reach it in every readable format, and the run passes.
TEST(StandardOutputReplaced, ReportStillReachesTheOriginalOutput) {
    // The two tests differ in how descriptor 1 is lost: one puts another file in its place, the
    // other closes it first. A report that simply wrote to descriptor 1 would not reach the pipe
    // that result.out is read from.
    for (const char* test :
         {"standard_output_replaced_by_dev_null", "standard_output_closed_and_reopened"}) {
        for (const char* format : {"pretty", "terse"}) {
            const ProcessResult result = run_suite(
                {"--ignored", "--exact", test, "--test-threads", "1", "--format", format});
            EXPECT_EQ(result.exit_code, 0) << test << " " << format << "\n" << result.err;
            // The leading newline makes sure that the summary starts a line of its own.
            EXPECT_TRUE(contains(result.out, "\ntest result: ok. 1 passed;"))
                << test << " " << format << "\n"
                << result.out;
            // The line with the test's name and result is checked in the pretty format only; for
            // terse the summary has to do.
            if (std::string(format) == "pretty") {
                EXPECT_TRUE(contains(result.out, "test " + std::string(test) + " ... ok\n"))
                    << test << "\n"
                    << result.out;
            }
        }
    }
}

}  // namespace
