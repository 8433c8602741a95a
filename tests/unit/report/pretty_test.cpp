// The pretty report, written into memory.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "core/utf8.hpp"
#include "report/pretty.hpp"
#include "report_writer_fixture.hpp"

namespace {

using namespace report_test;

// Drives the pretty writer against an in-memory recorder and compares the exact text of the run
// header, test lines, durations, output sections, summary and listing. The recorder shows colour
// changes as markers such as {green}, which are stripped here so that one table of expected lines
// serves coloured and plain output alike. It also tracks unflushed bytes, counts writes and can
// fail a chosen one, which lets the tests pin down when output is flushed and that an error ends
// the writing. Final reports are produced from a RunState filled in by hand, without running any
// test.
std::string without_colour(const std::string& text) {
    return std::regex_replace(text, std::regex("\\{(red|green|yellow|reset)\\}"), "");
}

// Sets only the integration limits: a duration is yellow from 500ms and red from 1000ms. Other
// kinds keep the values a default TimingPolicy has.
qor::TimingPolicy integration_limits() {
    qor::TimingPolicy policy;
    policy.integration = {500ms, 1000ms};
    return policy;
}

// All writers of a test write into the one recorded output of the fixture, so a test that makes
// several has to clear the text between them.
class PrettyReport : public WriterTest {
  protected:
    // Colour support is switched on in the output in every case, which leaves use_colour to decide
    // whether markers appear. Without a timing policy the writer shows no durations.
    qor::PrettyWriter writer(bool use_colour, bool multi_threaded,
                             std::optional<qor::TimingPolicy> timing = {}) {
        recorded.supports_colour = true;
        return qor::PrettyWriter(memory_output(recorded), use_colour, multi_threaded, timing);
    }
};

TEST_F(PrettyReport, HeaderCountsTestsAndShowsTheSeed) {
    const struct {
        std::size_t count;
        std::optional<std::uint64_t> seed;
        const char* header;
    } cases[] = {
        {0, {}, "\nrunning 0 tests\n"},
        {1, {}, "\nrunning 1 test\n"},
        {2, {}, "\nrunning 2 tests\n"},
        {6, 42, "\nrunning 6 tests (shuffle seed: 42)\n"},
        {1, 18446744073709551615u, "\nrunning 1 test (shuffle seed: 18446744073709551615)\n"},
    };
    for (const auto& c : cases) {
        recorded.text.clear();
        ASSERT_TRUE(writer(true, false).begin_run(c.count, c.seed).ok());
        EXPECT_EQ(recorded.text, c.header);
        // begin_run flushes by itself, unlike the result lines, which wait for a call to flush().
        EXPECT_FALSE(recorded.unflushed);
    }
}

TEST_F(PrettyReport, TestLineShowsTheColouredResultOfEachOutcome) {
    qor::TestMeta should_panic = test_meta("panics");
    // An expected panic adds " - should panic" to the name of a test that runs. The ignored test
    // below also expects a panic, yet its line goes without the addition.
    should_panic.panic_expectation = qor::PanicExpectation::any();
    qor::TestMeta ignored_should_panic = ignored_meta("skipped_panic", std::nullopt);
    ignored_should_panic.panic_expectation = qor::PanicExpectation::with_substring("boom");
    const struct {
        qor::TestMeta meta;
        Outcome outcome;
        const char* line;
    } cases[] = {
        {test_meta("passes"), Outcome::ok(), "test passes ... {green}ok{reset}\n"},
        {test_meta("fails"), Outcome::failed(), "test fails ... {red}FAILED{reset}\n"},
        {test_meta("fails"), Outcome::failed_with_message("not shown"),
         "test fails ... {red}FAILED{reset}\n"},
        {test_meta("slow"), Outcome::time_limit_exceeded(),
         "test slow ... {red}FAILED (time limit exceeded){reset}\n"},
        {ignored_meta("card", reason), Outcome::ignored(),
         "test card ... {yellow}ignored, requires exclusive access to a physical Q760{reset}\n"},
        {ignored_meta("card", std::nullopt), Outcome::ignored(),
         "test card ... {yellow}ignored{reset}\n"},
        {should_panic, Outcome::ok(), "test panics - should panic ... {green}ok{reset}\n"},
        {ignored_should_panic, Outcome::ignored(),
         "test skipped_panic ... {yellow}ignored{reset}\n"},
    };
    // Each outcome is tried serially and in parallel, with and without colour. The finished line
    // must be the same in both threading modes; only the moment at which its first half appears
    // differs.
    for (const bool multi_threaded : {false, true}) {
        for (const bool use_colour : {true, false}) {
            for (const auto& c : cases) {
                recorded.text.clear();
                auto pretty = writer(use_colour, multi_threaded);
                ASSERT_TRUE(pretty.test_started(c.meta).ok());
                // Serially the name is on the screen while the test runs; in
                // parallel the whole line comes with the result.
                EXPECT_EQ(recorded.text.empty(), multi_threaded);
                ASSERT_TRUE(pretty.test_finished(completion(c.meta, c.outcome), {}).ok());
                EXPECT_EQ(recorded.text, use_colour ? c.line : without_colour(c.line));
                // Held until the run asks for it, so that the next line can join it.
                EXPECT_TRUE(recorded.unflushed);
                ASSERT_TRUE(pretty.flush().ok());
                EXPECT_FALSE(recorded.unflushed);
            }
        }
    }
}

TEST_F(PrettyReport, DurationIsColouredByTheTimeLimitsOfTheTestKind) {
    const struct {
        std::optional<std::chrono::nanoseconds> duration;
        bool use_colour;
        const char* suffix;
    } cases[] = {
        {499ms, true, " <0.499s>"},
        {500ms, true, "{yellow} <0.500s>{reset}"},
        {999ms, true, "{yellow} <0.999s>{reset}"},
        {1000ms, true, "{red} <1.000s>{reset}"},
        {1000ms, false, " <1.000s>"},
        {std::nullopt, true, ""},
    };
    for (const auto& c : cases) {
        recorded.text.clear();
        // A parallel writer puts out the whole line from test_finished, so these cases need no
        // test_started call first.
        auto pretty = writer(c.use_colour, true, integration_limits());
        ASSERT_TRUE(
            pretty.test_finished(completion(test_meta("t"), Outcome::ok(), "", c.duration), {})
                .ok());
        const std::string ok = c.use_colour ? "{green}ok{reset}" : "ok";
        EXPECT_EQ(recorded.text, "test t ... " + ok + c.suffix + "\n");
    }
}

TEST_F(PrettyReport, OtherKindsUseTheFixedMinuteLimits) {
    // The integration limits are passed in to show that they do not apply here: under them 60s
    // would be far past the red limit of one second, but the line is yellow.
    auto pretty = writer(true, true, integration_limits());
    ASSERT_TRUE(
        pretty
            .test_finished(completion(test_meta("t", qor::TestKind::other), Outcome::ok(), "", 60s),
                           {})
            .ok());
    EXPECT_EQ(recorded.text, "test t ... {green}ok{reset}{yellow} <60.000s>{reset}\n");
}

TEST_F(PrettyReport, DurationNeedsATimingPolicy) {
    auto pretty = writer(true, true);
    // The completion carries two seconds, so the missing suffix comes from the missing policy and
    // not from a missing measurement.
    ASSERT_TRUE(pretty.test_finished(completion(test_meta("t"), Outcome::ok(), "", 2s), {}).ok());
    EXPECT_EQ(recorded.text, "test t ... {green}ok{reset}\n");
}

TEST_F(PrettyReport, LongRunningLine) {
    ASSERT_TRUE(writer(true, true).test_timed_out(test_meta("hangs")).ok());
    EXPECT_EQ(recorded.text, "test hangs has been running for over 60 seconds\n");
}

TEST_F(PrettyReport, FailingRunShowsTheCapturedOutputThenTheSummary) {
    qor::RunState state;
    state.total_count = 3;
    state.passed_count = 1;
    state.failed_count = 2;
    state.filtered_out_count = 4;
    state.elapsed = 1234ms;
    // Passed tests appear only when show_output is set, so this output must not turn up in the
    // report.
    state.passed_tests = {{test_meta("a_passes"), "hidden\n"}};
    // The names are deliberately out of order. Captured output follows the order of this list,
    // while the closing list of names is sorted. b_silent printed nothing, so it has no output
    // block and shows up only among the names.
    state.failed_tests = {{test_meta("z_fails"), "z said\n"},
                          {test_meta("b_silent"), ""},
                          {test_meta("m_bad_bytes"), "x\xff\xc3(y\n"}};
    const auto passed = writer(true, false).end_run(state);
    ASSERT_TRUE(passed.ok());
    // Failed tests are a result and not an error: end_run succeeds and its value says that the run
    // did not pass.
    EXPECT_FALSE(passed.value());
    EXPECT_EQ(recorded.text,
              "\nfailures:\n"
              "\n"
              "---- z_fails stdout ----\nz said\n\n"
              "---- m_bad_bytes stdout ----\nx\xef\xbf\xbd\xef\xbf\xbd(y\n\n"
              "\nfailures:\n"
              "    b_silent\n    m_bad_bytes\n    z_fails\n"
              "\ntest result: {red}FAILED{reset}. 1 passed; 2 failed; 0 ignored; 0 measured; "
              "4 filtered out; finished in 1.23s\n\n");
}

TEST_F(PrettyReport, LargeOutputLeavesInPiecesWithTheSameBytes) {
    // Over a MiB, a character split where the first piece would end and
    // invalid bytes after it.
    std::string output(std::size_t{64} << 10, 'a');
    // Overwrites the last two of the 65536 bytes, so the three-byte character has its final byte,
    // ac, just past the 64 KiB mark, followed by the invalid ff.
    output.replace(output.size() - 2, 2, "\xe2\x82");
    output += "\xac\xff" + std::string(std::size_t{1} << 20, 'b');
    qor::RunState state;
    state.failed_count = 1;
    state.failed_tests = {{test_meta("large"), output, "note: why"}};
    ASSERT_TRUE(writer(false, false).end_run(state).ok());
    // The note comes straight after the output, with no line feed put between them even though the
    // output does not end in one. The whole stretch is searched for as one string, so a lost or
    // repeated byte at a cut makes the search fail.
    EXPECT_NE(recorded.text.find("\n---- large stdout ----\n" + qor::lossy_utf8(output) +
                                 "note: why\n\nfailures:\n    large\n"),
              std::string::npos);
    // The output is 1114114 bytes long, so fewer than 278528 may be waiting for a flush at any
    // moment. A writer that gathered the whole report first would exceed that.
    EXPECT_LT(recorded.most_unflushed_bytes, output.size() / 4);
}

TEST_F(PrettyReport, TimeLimitFailuresHaveTheirOwnSection) {
    qor::RunState state;
    state.total_count = 1;
    state.failed_count = 1;
    state.elapsed = 0ns;
    // The test is listed only among the time failures, so the plain "failures:" section is left
    // out altogether, while the summary still counts it as failed.
    state.time_failed_tests = {{test_meta("slow"), "tick\n"}};
    const auto passed = writer(false, false).end_run(state);
    ASSERT_TRUE(passed.ok());
    EXPECT_FALSE(passed.value());
    EXPECT_EQ(recorded.text,
              "\nfailures (time limit exceeded):\n\n---- slow stdout ----\ntick\n\n"
              "\nfailures (time limit exceeded):\n    slow\n"
              "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; "
              "0 filtered out; finished in 0.00s\n\n");
}

TEST_F(PrettyReport, ShowOutputListsSuccesses) {
    const struct {
        std::vector<qor::ReportedTest> passed;
        const char* section;
    } cases[] = {
        {{}, "\nsuccesses:\n\nsuccesses:\n"},
        {{{test_meta("second"), "hello\n"}, {test_meta("first"), ""}},
         "\nsuccesses:\n\n---- second stdout ----\nhello\n\n\nsuccesses:\n    first\n    second\n"},
    };
    for (const auto& c : cases) {
        recorded.text.clear();
        qor::RunState state;
        state.show_output = true;
        state.total_count = c.passed.size();
        state.passed_count = c.passed.size();
        state.passed_tests = c.passed;
        state.elapsed = 10ms;
        const auto passed = writer(false, true).end_run(state);
        ASSERT_TRUE(passed.ok());
        EXPECT_TRUE(passed.value());
        EXPECT_EQ(recorded.text, std::string(c.section) + "\ntest result: ok. " +
                                     std::to_string(c.passed.size()) +
                                     " passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
                                     "finished in 0.01s\n\n");
    }
}

TEST_F(PrettyReport, ListingWritesOneLinePerEntryAndTheCounts) {
    const struct {
        qor::DiscoveryCounts counts;
        const char* summary;
    } cases[] = {
        {{0, 0}, "0 tests, 0 benchmarks\n"},
        {{1, 1}, "\n1 test, 0 benchmarks\n"},
        {{6, 6}, "\n6 tests, 0 benchmarks\n"},
    };
    for (const auto& c : cases) {
        recorded.text.clear();
        auto pretty = writer(true, true);
        ASSERT_TRUE(pretty.begin_discovery().ok());
        ASSERT_TRUE(pretty.end_discovery(c.counts).ok());
        EXPECT_EQ(recorded.text, c.summary);
    }
    recorded.text.clear();
    ASSERT_TRUE(writer(true, true).test_discovered(test_meta("lists_me"), "test").ok());
    EXPECT_EQ(recorded.text, "lists_me: test\n");
    // Each listed entry is flushed as it is written.
    EXPECT_FALSE(recorded.unflushed);
}

TEST_F(PrettyReport, StopsAtTheFirstFailedWrite) {
    qor::RunState state;
    state.failed_count = 1;
    state.failed_tests = {{test_meta("fails"), "out\n"}};
    // The first write, the heading, gets through and the second fails. The count of two includes
    // the failed write and shows that no further one was tried.
    recorded.failing_write = 2;
    const auto passed = writer(false, false).end_run(state);
    ASSERT_FALSE(passed.ok());
    EXPECT_EQ(passed.error().os_code(), EPIPE);
    EXPECT_EQ(recorded.text, "\nfailures:\n");
    EXPECT_EQ(recorded.writes, 2u);
}

TEST_F(PrettyReport, ColourErrorsStopTheLine) {
    // Changing colour counts as a write of its own: the name is the first and the switch to green
    // the second. When the switch fails, the result word is not written either.
    recorded.failing_write = 2;
    auto pretty = writer(true, true);
    const auto finished = pretty.test_finished(completion(test_meta("t"), Outcome::ok()), {});
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(recorded.text, "test t ... ");
    EXPECT_EQ(recorded.writes, 2u);
}

}  // namespace
