// Supervised runs (QOR_TEST_ISOLATION=process) of tests that end their
// process in every way, hang, pass and fail: each test is reported once,
// with its true outcome, in every format and at one thread and at two.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::ProcessResult;

constexpr const char* xmllint = "/usr/bin/xmllint";

ProcessResult run_suite(const std::vector<std::string>& arguments,
                        std::map<std::string, std::optional<std::string>> environment) {
    environment.insert({{"QOR_BACKTRACE", std::nullopt},
                        {"QOR_TEST_NOCAPTURE", std::nullopt},
                        {"QOR_TEST_UNSTABLE", "1"}});
    return qor_test::run_process(test_paths::misbehaving_suite, arguments,
                                 {.environment = std::move(environment)});
}

std::map<std::string, std::optional<std::string>> supervised() {
    return {{"QOR_TEST_ISOLATION", "process"}, {"QOR_TEST_TIMEOUT", "1"}};
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct Expected {
    std::string test;
    bool passes;
    //! Text the failure shows: how the process ended, or what the test printed.
    std::vector<std::string> shown;
};

// Under the address and thread sanitizers a segmentation fault and a stack
// overflow end the child through the sanitizer's own fault handling, not by
// the signal, and the thread sanitizer's checks at _exit change its status:
// such a test must still be reported once, as failed, however the child ended.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizer_handles_faults = true;
#else
constexpr bool sanitizer_handles_faults = false;
#endif

std::vector<std::string> shown_natively(std::vector<std::string> shown) {
    if (sanitizer_handles_faults)
        return {};
    return shown;
}

const std::vector<Expected>& expected_tests() {
    static const std::vector<Expected> tests = {
        {"ender_aborts", false, {"the test process was killed by signal 6 (SIGABRT)"}},
        {"ender_dereferences_null", false,
         shown_natively({"the test process was killed by signal 11 (SIGSEGV)"})},
        {"ender_exits_quietly", false,
         shown_natively({"the test process exited with status 0 during the test"})},
        {"ender_fails_plainly",
         false,
         {"misbehaving: the plain failure printed this", "misbehaving: a plain failure"}},
        {"ender_good_first", true, {}},
        {"ender_good_second", true, {}},
        {"ender_good_third", true, {}},
        {"ender_hangs", false, {"timed out after 1 s", "misbehaving: printed before the hang"}},
        {"ender_overflows_its_stack", false,
         shown_natively({"the test process was killed by signal 6 (SIGABRT)"})},
        {"ender_panics_in_destructor",
         false,
         {"the test process was killed by signal 6 (SIGABRT)",
          "misbehaving: printed before the destructor"}},
    };
    return tests;
}

// Its capture reaches standard output outside any report (see below).
constexpr const char* terminating_test = "ender_panics_in_destructor";

std::vector<std::string> arguments(const std::string& threads, std::vector<std::string> format = {},
                                   const std::string& left_out = {}) {
    std::vector<std::string> all = {"--ignored", "--exact", "--test-threads", threads};
    for (const Expected& test : expected_tests()) {
        if (test.test != left_out)
            all.push_back(test.test);
    }
    all.insert(all.end(), format.begin(), format.end());
    return all;
}

class SupervisedRun : public testing::TestWithParam<std::string> {};

TEST_P(SupervisedRun, ReportsEveryTestOnceWithHowItEnded) {
    const ProcessResult result = run_suite(arguments(GetParam()), supervised());
    EXPECT_EQ(result.exit_code, 101) << result.err;
    for (const Expected& test : expected_tests()) {
        SCOPED_TRACE(test.test);
        EXPECT_EQ(occurrences(result.out, "test " + test.test + " ... "), 1u) << result.out;
        // A panic that reaches terminate writes its test's capture to standard
        // output itself, between the test's name and its result.
        if (test.test != terminating_test) {
            EXPECT_EQ(occurrences(result.out, "test " + test.test + " ... " +
                                                  (test.passes ? "ok\n" : "FAILED\n")),
                      1u)
                << result.out;
        }
        for (const std::string& shown : test.shown)
            EXPECT_NE(result.out.find(shown), std::string::npos) << result.out;
    }
    EXPECT_NE(result.out.find("test result: FAILED. 3 passed; 7 failed; 0 ignored; 0 measured; "),
              std::string::npos)
        << result.out;
}

TEST_P(SupervisedRun, JsonEventsNameEveryTestOnceWhenStartedAndOnceWhenDone) {
    const ProcessResult result = run_suite(
        arguments(GetParam(), {"-Z", "unstable-options", "--format", "json"}), supervised());
    EXPECT_EQ(result.exit_code, 101) << result.err;
    for (const Expected& test : expected_tests()) {
        SCOPED_TRACE(test.test);
        const std::string name = "\"name\": \"" + test.test + "\"";
        EXPECT_EQ(occurrences(result.out, "\"event\": \"started\", " + name), 1u) << result.out;
        EXPECT_EQ(
            occurrences(result.out, name + ", \"event\": \"" + (test.passes ? "ok\"" : "failed\"")),
            1u)
            << result.out;
    }
    EXPECT_NE(result.out.find("\"event\": \"failed\", \"passed\": 3, \"failed\": 7, "),
              std::string::npos)
        << result.out;
}

TEST_P(SupervisedRun, JunitDocumentHoldsEveryTestOnceAndIsValid) {
    const ProcessResult result = run_suite(
        arguments(GetParam(), {"-Z", "unstable-options", "--format", "junit"}, terminating_test),
        supervised());
    EXPECT_EQ(result.exit_code, 101) << result.err;
    for (const Expected& test : expected_tests()) {
        if (test.test != terminating_test) {
            EXPECT_EQ(occurrences(result.out, "name=\"" + test.test + "\""), 1u) << result.out;
        }
    }
    EXPECT_NE(result.out.find("failures=\"6\" tests=\"9\""), std::string::npos) << result.out;
    if (::access(xmllint, X_OK) != 0)
        GTEST_SKIP() << "xmllint is not installed";
    qor_test::TempDir temp;
    const std::string path = temp.file("report.xml");
    std::ofstream(path) << result.out;
    const ProcessResult checked = qor_test::run_process(
        xmllint, {"--noout", "--schema",
                  std::string(test_paths::fixtures_dir) + "/report/junit-10.xsd", path});
    EXPECT_EQ(checked.exit_code, 0) << checked.err << result.out;
}

INSTANTIATE_TEST_SUITE_P(Threads, SupervisedRun, testing::Values("1", "2"));

// The stack is shown whatever QOR_BACKTRACE says (it is unset here): a hang
// has no other clue to where it is. A thread that blocks the request still
// fails in bounded time, saying why its stack is missing.
TEST(SupervisedTimeLimit, ATestPastItShowsItsOutputAndWhereItsThreadWas) {
    const ProcessResult result = run_suite({"--ignored", "--exact", "--test-threads", "2",
                                            "ender_hangs", "ender_hangs_deaf", "ender_good_first"},
                                           supervised());
    EXPECT_EQ(result.exit_code, 101) << result.err;
    const std::size_t hung = result.out.find("---- ender_hangs stdout ----\n");
    const std::size_t deaf = result.out.find("---- ender_hangs_deaf stdout ----\n");
    ASSERT_NE(hung, std::string::npos) << result.out;
    ASSERT_NE(deaf, std::string::npos) << result.out;
    const bool hung_first = hung < deaf;
    const std::string hung_section =
        result.out.substr(hung, hung_first ? deaf - hung : std::string::npos);
    const std::string deaf_section =
        result.out.substr(deaf, hung_first ? std::string::npos : hung - deaf);
    for (const std::string_view shown :
         {"misbehaving: printed before the hang\n\nthread 'ender_hangs' (",
          ") ran past the time limit of 1 s\nstack backtrace:\n",
          "wait_for_a_card_that_never_answers", "qor_test_ender_hangs::body",
          "note: timed out after 1 s\n"}) {
        EXPECT_NE(hung_section.find(shown), std::string::npos) << shown << " in:\n" << hung_section;
    }
    // Frames of the harness around the body stay hidden.
    EXPECT_EQ(hung_section.find("TimeLimitWatch"), std::string::npos) << hung_section;
    for (const std::string_view shown :
         {") ran past the time limit of 1 s\nits stack cannot be shown: the thread did not "
          "answer\n",
          "note: timed out after 1 s\n"}) {
        EXPECT_NE(deaf_section.find(shown), std::string::npos) << shown << " in:\n" << deaf_section;
    }
    EXPECT_NE(result.out.find("test result: FAILED. 1 passed; 2 failed;"), std::string::npos)
        << result.out;
}

// A test's write straight to its standard output lands after the report of
// its start, at any thread count, though the child runs on without waiting
// for the parent to write that report.
class SupervisedDirectWrite : public testing::TestWithParam<std::string> {};

TEST_P(SupervisedDirectWrite, FollowsTheReportOfItsTestsStart) {
    for (int round = 0; round < 5; ++round) {
        const ProcessResult result =
            qor_test::run_process(test_paths::fixture_suite,
                                  {"run_prints_", "--test-threads", GetParam(), "-Z",
                                   "unstable-options", "--format", "json"},
                                  {.environment = {{"QOR_TEST_ISOLATION", "process"},
                                                   {"QOR_TEST_NOCAPTURE", std::nullopt},
                                                   {"QOR_TEST_UNSTABLE", "1"}}});
        EXPECT_EQ(result.exit_code, 101) << result.err;
        const std::size_t started =
            result.out.find(R"("event": "started", "name": "run_prints_then_fails" })");
        const std::size_t written = result.out.find("run fixture: direct write\n");
        ASSERT_NE(started, std::string::npos) << result.out;
        ASSERT_NE(written, std::string::npos) << result.out;
        EXPECT_LT(started, written) << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, SupervisedDirectWrite, testing::Values("1", "2"));

TEST(SupervisedRunFailFast, StopsAtTheFirstTestThatEndsTheProcess) {
    const ProcessResult result =
        run_suite({"--ignored", "--exact", "--test-threads", "1", "ender_aborts",
                   "ender_good_first", "-Z", "unstable-options", "--fail-fast"},
                  supervised());
    EXPECT_EQ(result.exit_code, 101) << result.err;
    EXPECT_EQ(occurrences(result.out, "test ender_aborts ... FAILED\n"), 1u) << result.out;
    EXPECT_EQ(result.out.find("ender_good_first"), std::string::npos) << result.out;
}

// Two tests that crash the process only together: run again one at a time,
// neither crashes, and both fail, saying what happened, rather than the run
// passing over the crash.
TEST(SupervisedRunCrash, ThatNoTestRepeatsAloneFailsTheTestsThatRanBesideIt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reports the fault itself, slowly enough that the "
                    "neighbour has ended by then: the crash is no longer one of two tests together";
#endif
    const ProcessResult result =
        run_suite({"--ignored", "--exact", "--test-threads", "2", "together_takes_the_tile_away",
                   "together_reads_the_tile"},
                  {{"QOR_TEST_ISOLATION", "process"}});
    EXPECT_EQ(result.exit_code, 101) << result.out << result.err;
    EXPECT_EQ(occurrences(result.out,
                          "while this test ran beside other tests; run again alone, "
                          "it passed"),
              2u)
        << result.out;
    EXPECT_NE(result.out.find("test result: FAILED. 0 passed; 2 failed;"), std::string::npos)
        << result.out;
}

TEST(SupervisedRunChannel, NeverReachesTheProcessesATestStarts) {
    const ProcessResult result = run_suite(
        {"--ignored", "--exact", "started_process_sees_no_supervision_channel"}, supervised());
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("test result: ok. 1 passed; 0 failed;"), std::string::npos)
        << result.out;
}

// What a test leaves behind ends with the test process: the run does not
// wait for it (a helper holding the channel open kept it waiting) and it
// does not live on, whether the test passed or ran out of time.
TEST(SupervisedRunLeftBehind, EndsWithTheTestProcess) {
    const struct {
        const char* test;
        const char* outcome;
    } cases[] = {
        {"left_behind_by_a_passing_test", "test left_behind_by_a_passing_test ... ok\n"},
        {"left_behind_by_a_hanging_test", "timed out after 1 s"},
        {"left_behind_by_a_death_check", "timed out after 1 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.test);
        qor_test::TempDir temp;
        const std::string mark = temp.file("mark");
        auto environment = supervised();
        environment["LEFT_BEHIND_MARK"] = mark;
        const ProcessResult result = run_suite({"--ignored", "--exact", c.test}, environment);
        EXPECT_NE(result.out.find(c.outcome), std::string::npos) << result.out << result.err;
        // Ended with the run: it never lived out its 60 s, and is gone.
        const std::string marked = qor_test::read_file(mark);
        ASSERT_TRUE(marked.starts_with("pid ")) << marked;
        EXPECT_EQ(marked.find("lived"), std::string::npos) << "the run waited for it";
        const pid_t left = static_cast<pid_t>(std::stol(marked.substr(4)));
        EXPECT_EQ(::kill(left, 0), -1) << "process " << left << " outlived the run";
    }
}

struct RefusedSetting {
    std::map<std::string, std::optional<std::string>> environment;
    std::string error;
};

class SupervisionSettingRefused : public testing::TestWithParam<RefusedSetting> {};

TEST_P(SupervisionSettingRefused, BeforeTheRunStartsWithStatus101) {
    const ProcessResult result =
        run_suite({"--ignored", "--exact", "ender_good_third"}, GetParam().environment);
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SupervisionSettingRefused,
    testing::Values(
        RefusedSetting{{{"QOR_TEST_TIMEOUT", "1"}, {"QOR_TEST_ISOLATION", std::nullopt}},
                       "error: QOR_TEST_TIMEOUT needs QOR_TEST_ISOLATION=process: a test's "
                       "thread cannot be ended safely inside the run's own process\n"},
        RefusedSetting{{{"QOR_TEST_TIMEOUT", "0"}, {"QOR_TEST_ISOLATION", "process"}},
                       "error: QOR_TEST_TIMEOUT=0: expected a whole number of seconds, at least "
                       "1\n"},
        RefusedSetting{{{"QOR_TEST_TIMEOUT", "1.5"}, {"QOR_TEST_ISOLATION", "process"}},
                       "error: QOR_TEST_TIMEOUT=1.5: expected a whole number of seconds, at least "
                       "1\n"},
        RefusedSetting{{{"QOR_TEST_ISOLATION", "fork"}, {"QOR_TEST_TIMEOUT", std::nullopt}},
                       "error: QOR_TEST_ISOLATION=fork: expected `thread` or `process`\n"}));

}  // namespace
