// The terse report, written into memory.
#include <string>

#include <gtest/gtest.h>

#include "report/terse.hpp"
#include "report_writer_fixture.hpp"

namespace {

using namespace report_test;

// Feeds results to a terse writer: '.' passes, 'i' is ignored, 'F' fails,
// 'T' exceeds the time limit, 'W' is a long-running warning.
class TerseReport : public WriterTest {
  protected:
    // The second argument turns colour on. Tests that need another setting, or a fresh column,
    // assign a new writer over this one that uses the same recorded output.
    qor::TerseWriter terse{memory_output(recorded), false};
    // run() passes this to the writer but does not count into it, so a test that calls end_run
    // fills in the totals itself.
    qor::RunState state;

    // run_size is only the announced number and may be larger than the number of results, which
    // lets a test stop in the middle of a run.
    void run(std::size_t run_size, std::string_view results) {
        ASSERT_TRUE(terse.begin_run(run_size, std::nullopt).ok());
        std::size_t n = 0;
        for (const char result : results) {
            // Names count up from t1 over all characters, and a 'W' uses up a number too: in
            // "iWi." the warning is for t2.
            const qor::TestMeta meta = test_meta("t" + std::to_string(++n));
            if (result == 'W') {
                ASSERT_TRUE(terse.test_timed_out(meta).ok());
                // A warning is not a result, so it has no start or finish and does not move the
                // writer's progress.
                continue;
            }
            ASSERT_TRUE(terse.test_started(meta).ok());
            ASSERT_TRUE(
                terse.test_finished(completion(meta, outcome_of(result), "out\n"), state).ok());
            ASSERT_TRUE(terse.flush().ok());
            // Checked after each result, so progress appears as the tests finish and not only at
            // the end of a line.
            ASSERT_FALSE(recorded.unflushed);
        }
    }

    static Outcome outcome_of(char result) {
        switch (result) {
            case '.':
                return Outcome::ok();
            case 'i':
                return Outcome::ignored();
            case 'T':
                return Outcome::time_limit_exceeded();
            default:
                return Outcome::failed_with_message("boom");
        }
    }
};

TEST_F(TerseReport, WrapsProgressAfterEightySevenCharacters) {
    // 200 results make two full lines of 87 and a rest of 26. The number after a full line counts
    // all results so far, hence 174 on the second.
    run(200, std::string(200, '.'));
    const std::string dots(87, '.');
    EXPECT_EQ(recorded.text, "\nrunning 200 tests\n" + dots + " 87/200\n" + dots + " 174/200\n" +
                                 std::string(26, '.'));
}

TEST_F(TerseReport, FailuresStandOnLinesOfTheirOwn) {
    // A failure first closes an open line with the progress so far: in "...F." that is " 3/5",
    // then t4 gets its own line. At the start of a line there is nothing to close, so "Fi." shows
    // no count. With 88 tests the 87th character has already closed the line, so the count is not
    // printed twice.
    const struct {
        std::size_t run_size;
        std::string results;
        std::string report;
    } cases[] = {
        {5, "...F.", "... 3/5\nt4 --- FAILED\n."},
        {3, "Fi.", "t1 --- FAILED\ni."},
        {3, "T.F", "t1 --- FAILED\n. 2/3\nt3 --- FAILED\n"},
        {88, std::string(87, '.') + "F", std::string(87, '.') + " 87/88\nt88 --- FAILED\n"},
        {4, "iWi.", "itest t2 has been running for over 60 seconds\ni."},
    };
    for (const auto& c : cases) {
        recorded.text.clear();
        // The new writer starts at column zero with no results counted. Without it, the position
        // left by the previous case would shift the line breaks of this one.
        terse = qor::TerseWriter(memory_output(recorded), false);
        run(c.run_size, c.results);
        const std::string header = "\nrunning " + std::to_string(c.run_size) + " tests\n";
        EXPECT_EQ(recorded.text, header + c.report) << c.results;
    }
}

TEST_F(TerseReport, LongRunningLineKeepsTheColumn) {
    // The warning ends the visible line but not the count of 87: 50 dots before it and 37 after it
    // complete the line, which leaves 3 of the 40. The warning itself is not in the 87 of "
    // 87/100".
    run(100, std::string(50, '.') + "W" + std::string(40, '.'));
    EXPECT_EQ(recorded.text, "\nrunning 100 tests\n" + std::string(50, '.') +
                                 "test t51 has been running for over 60 seconds\n" +
                                 std::string(37, '.') + " 87/100\n...");
}

TEST_F(TerseReport, ColoursResultCharacters) {
    // Both the output and the writer are told to use colour here.
    recorded.supports_colour = true;
    terse = qor::TerseWriter(memory_output(recorded), true);
    run(3, ".iF");
    // Only the result character or the word FAILED is coloured. The progress count and the test
    // name stay plain.
    EXPECT_EQ(
        recorded.text,
        "\nrunning 3 tests\n{green}.{reset}{yellow}i{reset} 2/3\nt3 --- {red}FAILED{reset}\n");
}

TEST_F(TerseReport, SummaryFollowsTheLastCharacterLine) {
    state.total_count = 6;
    state.ignored_count = 6;
    state.elapsed = 5ms;
    run(6, "iiiiii");
    const auto passed = terse.end_run(state);
    ASSERT_TRUE(passed.ok());
    EXPECT_TRUE(passed.value());
    // Six characters do not fill a line, so end_run has to end it before the summary. The 5ms are
    // rounded to two decimals, giving 0.01s.
    EXPECT_EQ(recorded.text,
              "\nrunning 6 tests\niiiiii\ntest result: ok. 0 passed; 0 failed; 6 ignored; "
              "0 measured; 0 filtered out; finished in 0.01s\n\n");
}

TEST_F(TerseReport, SingleIgnoredTestGetsItsReasonAfterTheSummary) {
    // The trailer needs a run of exactly one test, which was ignored and has a reason. One ignored
    // test in a run of two gets none.
    const struct {
        std::size_t run_size;
        std::vector<qor::ReportedTest> ignored;
        const char* trailer;
    } cases[] = {
        {1,
         {{ignored_meta("only_one", reason), ""}},
         "test: only_one, ignore_message: requires exclusive access to a physical Q760\n\n"},
        {1, {{ignored_meta("only_one", std::nullopt), ""}}, ""},
        {2, {{ignored_meta("one", reason), ""}}, ""},
        {2, {{ignored_meta("one", reason), ""}, {ignored_meta("two", reason), ""}}, ""},
    };
    for (const auto& c : cases) {
        recorded.text.clear();
        terse = qor::TerseWriter(memory_output(recorded), false);
        ASSERT_TRUE(terse.begin_run(c.run_size, std::nullopt).ok());
        qor::RunState ignored_state;
        ignored_state.total_count = c.run_size;
        ignored_state.ignored_count = c.ignored.size();
        ignored_state.filtered_out_count = 5;
        ignored_state.ignored_tests = c.ignored;
        ignored_state.elapsed = 0ns;
        // Drops the header written by begin_run, so the comparison starts at the summary.
        recorded.text.clear();
        ASSERT_TRUE(terse.end_run(ignored_state).ok());
        EXPECT_EQ(recorded.text,
                  "\ntest result: ok. 0 passed; 0 failed; " + std::to_string(c.ignored.size()) +
                      " ignored; 0 measured; 5 filtered out; finished in 0.00s\n\n" + c.trailer);
    }
}

TEST_F(TerseReport, FailuresSectionNeverListsTimeLimitFailures) {
    state.total_count = 2;
    state.failed_count = 2;
    state.elapsed = 0ns;
    // The test is placed only in time_failed_tests while failed_tests stays empty. The report
    // therefore prints both "failures:" headings with neither the name "slow" nor its output below
    // them, and the run still fails because failed_count is 2.
    state.time_failed_tests = {{test_meta("slow"), "tick\n"}};
    run(2, "T");
    const auto only_time_failures = terse.end_run(state);
    ASSERT_TRUE(only_time_failures.ok());
    EXPECT_FALSE(only_time_failures.value());
    EXPECT_EQ(recorded.text,
              "\nrunning 2 tests\nt1 --- FAILED\n\nfailures:\n\nfailures:\n"
              "\ntest result: FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 0.00s\n\n");
}

TEST_F(TerseReport, ShowOutputStartsSuccessesOnTheNextLine) {
    // This flag makes end_run print the output of passed tests and then the list of their names,
    // both ahead of the summary.
    state.show_output = true;
    state.total_count = 1;
    state.passed_count = 1;
    state.passed_tests = {{test_meta("t1"), "hi\n"}};
    state.elapsed = 0ns;
    run(1, ".");
    ASSERT_TRUE(terse.end_run(state).ok());
    EXPECT_EQ(recorded.text,
              "\nrunning 1 test\n.\nsuccesses:\n\n---- t1 stdout ----\nhi\n\n\nsuccesses:\n    t1\n"
              "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 0.00s\n\n");
}

TEST_F(TerseReport, NeverShowsDurations) {
    ASSERT_TRUE(terse.begin_run(1, std::nullopt).ok());
    // The completion carries a duration of 3s, yet only the dot is written.
    ASSERT_TRUE(terse.test_finished(completion(test_meta("t"), Outcome::ok(), "", 3s), state).ok());
    EXPECT_EQ(recorded.text, "\nrunning 1 test\n.");
}

TEST_F(TerseReport, ListingHasLinesButNoSummary) {
    ASSERT_TRUE(terse.begin_discovery().ok());
    ASSERT_TRUE(terse.test_discovered(test_meta("listed"), "test").ok());
    // The counts are handed over, but the terse listing prints no line for them.
    ASSERT_TRUE(terse.end_discovery({1, 0}).ok());
    EXPECT_EQ(recorded.text, "listed: test\n");
}

TEST_F(TerseReport, ReturnsTheFirstWriteError) {
    // begin_run still succeeds with its header, so the second append falls in test_finished, which
    // must pass the error on.
    recorded.failing_write = 2;
    ASSERT_TRUE(terse.begin_run(3, std::nullopt).ok());
    const auto finished = terse.test_finished(completion(test_meta("t"), Outcome::ok()), state);
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error().os_code(), EPIPE);
}

}  // namespace
