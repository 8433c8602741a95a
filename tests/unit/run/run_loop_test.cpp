// The run loop's events, driven with tables of tests and recorded in order.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#include "panic/thread_identity.hpp"
#include "qor/panic.hpp"
#include "run_event_log.hpp"

namespace {

using namespace std::chrono_literals;
using qor::Outcome;
using qor::RunConfig;
using qor_test::EventLog;
using qor_test::table_entry;

void passes() {}
// The panic gives no message to the outcome: the tests below expect a plain `Outcome::failed()`
// from this body.
void fails() {
    QOR_PANIC("failed on purpose");
}

// The handler made here points back at `log`, so the log has to outlive the run. With the default
// period the quick bodies in this file end long before any warning is due; tests that want the
// deadline to be past at once give 0ns instead.
qor::IoStatus run(const RunConfig& config, const std::vector<qor::TestCase>& table, EventLog& log,
                  std::chrono::nanoseconds warning_period = qor::long_running_warning_period) {
    return qor::run_selected_tests(config, table, log.handler(), warning_period);
}

// One thread selects the serial loop and two or more the parallel one, whose event orders differ;
// the tests choose between them by this number alone.
RunConfig with_threads(std::size_t threads) {
    RunConfig config;
    config.thread_count = threads;
    return config;
}

TEST(SerialRun, AlternatesWaitAndResultWithOutcomes) {
    EventLog log;
    const std::vector<qor::TestCase> table = {table_entry("a_passes", passes),
                                              table_entry("b_fails", fails),
                                              table_entry("c_ignored", passes, true)};
    ASSERT_TRUE(run(with_threads(1), table, log).ok());
    // The two counts come first even when nothing is filtered out. After them a serial run reports
    // each result before the next Wait, and an ignored test gets the same pair of events as one
    // that runs.
    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{"filtered_out 0", "filtered 3", "W a_passes", "R a_passes",
                                        "W b_fails", "R b_fails", "W c_ignored", "R c_ignored"}));
    EXPECT_EQ(log.result("a_passes").outcome, Outcome::ok());
    EXPECT_EQ(log.result("b_fails").outcome, Outcome::failed());
    EXPECT_EQ(log.result("c_ignored").outcome, Outcome::ignored());
}

// What each test's body saw of the report: the flushes made by then.
std::mutex seen_mutex;
// Keyed by the name of the thread a body runs on, which is the test's own name. Bodies write it
// under `seen_mutex` because up to three run at once; the test reads it without the lock once the
// run has returned.
std::map<std::string, std::size_t> flushes_seen;
// The bodies take no arguments, so they reach the log through this pointer. It refers to a log
// local to one pass of the test's loop and has to be set before that pass starts its run.
const EventLog* watched_log = nullptr;

// If a body ran on the calling thread instead of its own, the key would not be the test's name and
// the `at` lookup after the run would throw.
void records_flushes() {
    const std::lock_guard lock(seen_mutex);
    flushes_seen[std::string(qor::thread_display_name())] = watched_log->flushes();
}

// The report may hold lines, but never while a body runs: a flush comes after
// each test's Wait and before its body, serially and in parallel.
TEST(RunLoop, ReportIsWrittenOutBeforeEachBodyRuns) {
    // Eight tests outnumber even the three slots of the parallel pass, so some of them start only
    // after others have finished.
    for (const std::size_t threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        EventLog log;
        watched_log = &log;
        // Both passes use the names t1 to t8, so entries left from the serial pass would hide a
        // body that never ran in the parallel one.
        flushes_seen.clear();
        std::vector<qor::TestCase> table;
        for (int n = 1; n <= 8; ++n)
            table.push_back(table_entry("t" + std::to_string(n), records_flushes));
        ASSERT_TRUE(run(with_threads(threads), table, log).ok());
        for (const qor::TestCase& test : table) {
            // The comparison is strict because an equal count means that no flush came after the
            // Wait. If the log had 4 flushes at the Wait of t3, the body of t3 has to see at least
            // 5.
            EXPECT_GT(flushes_seen.at(test.meta.name), log.flushes_before_wait(test.meta.name))
                << test.meta.name;
        }
    }
}

TEST(SerialRun, NeverWarnsHoweverShortThePeriod) {
    EventLog log;
    // With a period of 0ns a test is overdue as soon as it starts. The parallel loop reports a
    // timeout for the same setting, the serial loop does not.
    ASSERT_TRUE(run(with_threads(1), {table_entry("a", passes)}, log, 0ns).ok());
    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{"filtered_out 0", "filtered 1", "W a", "R a"}));
}

TEST(ParallelRun, IgnoredTestsTakeSlotsUntilReported) {
    EventLog log;
    std::vector<qor::TestCase> table;
    for (int n = 1; n <= 6; ++n)
        table.push_back(table_entry(std::to_string(n), passes, true));
    ASSERT_TRUE(run(with_threads(4), table, log).ok());
    // Four slots give four Waits up front. R 1 frees a slot for W 5 and R 2 frees one for W 6;
    // then nothing is left to start and the remaining results follow. If ignored tests took no
    // slot, the Waits would not stop at four.
    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{"filtered_out 0", "filtered 6", "W 1", "W 2", "W 3", "W 4",
                                        "R 1", "W 5", "R 2", "W 6", "R 3", "R 4", "R 5", "R 6"}));
}

TEST(ParallelRun, EveryTestRunsAndIsReportedOnce) {
    EventLog log;
    std::vector<qor::TestCase> table;
    // The bodies for 0, 3, 6 and 9 fail and the other eight pass, so a result attached to the
    // wrong identifier is likely to show up as a wrong outcome too.
    for (int n = 0; n < 12; ++n)
        table.push_back(table_entry(std::to_string(n), n % 3 ? passes : fails));
    ASSERT_TRUE(run(with_threads(3), table, log).ok());
    ASSERT_EQ(log.results().size(), table.size());
    std::vector<bool> seen(table.size());
    // Results may come in any order here, so they are matched by identifier. The right number of
    // results with no identifier seen twice means that each test was reported exactly once.
    for (const qor::TestCompletion& completion : log.results()) {
        // This has to stop the test rather than just note a failure, because the identifier is
        // used as an index into `seen` next.
        ASSERT_LT(completion.test_id, table.size());
        EXPECT_FALSE(seen[completion.test_id]);
        seen[completion.test_id] = true;
        EXPECT_EQ(completion.meta.name, std::to_string(completion.test_id));
        EXPECT_EQ(completion.outcome.is_failure(), completion.test_id % 3 == 0);
    }
}

TEST(ParallelRun, ExactlyOneTimeoutBeforeTheResultOncePastTheDeadline) {
    EventLog log;
    const std::vector<qor::TestCase> table = {table_entry("a", passes), table_entry("b", passes)};
    ASSERT_TRUE(run(with_threads(2), table, log, 0ns).ok());
    // Only the order within one test is checked, as the events of a and b may interleave.
    for (const std::string name : {"a", "b"}) {
        const auto& entries = log.entries();
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "T " + name), 1) << name;
        const auto timeout = std::find(entries.begin(), entries.end(), "T " + name);
        const auto wait = std::find(entries.begin(), entries.end(), "W " + name);
        const auto result = std::find(entries.begin(), entries.end(), "R " + name);
        EXPECT_LT(wait, timeout) << name;
        EXPECT_LT(timeout, result) << name;
    }
}

// At namespace scope so that a body without arguments can reach it.
qor_test::Gate slow_test_gate;
void waits_for_the_warning() {
    slow_test_gate.wait();
}

TEST(ParallelRun, TimeoutIsSentWhileTheTestStillRuns) {
    // The test leaves the gate open, so it has to be closed again for a repeated run in the same
    // process.
    slow_test_gate.close();
    EventLog log;
    qor::RunEventHandler record = log.handler();
    // The body can end only once the Timeout event arrives. A loop that held the warning back
    // until the test had finished would therefore hang here instead of passing.
    const auto open_on_timeout = [&](qor::RunEvent event) {
        // Read before the event is moved into the recorder, which may take its contents.
        const bool timeout = std::holds_alternative<qor::RunEvent::Timeout>(event.value);
        const qor::IoStatus recorded = record(std::move(event));
        if (timeout)
            slow_test_gate.open();
        return recorded;
    };
    ASSERT_TRUE(qor::run_selected_tests(with_threads(2),
                                        std::vector{table_entry("slow", waits_for_the_warning)},
                                        open_on_timeout, 1ms)
                    .ok());
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"filtered_out 0", "filtered 1", "W slow",
                                                       "T slow", "R slow"}));
}

TEST(ParallelRun, NoTimeoutWhenTheTestEndsFirst) {
    EventLog log;
    ASSERT_TRUE(
        run(with_threads(2), {table_entry("a", passes), table_entry("b", passes)}, log).ok());
    // The first letter is enough to tell the kinds apart: the count entries begin with a
    // lower-case f, the others with W, R or T.
    for (const std::string& entry : log.entries())
        EXPECT_NE(entry[0], 'T') << entry;
}

// Not a local of the test, because the abandoned body may still be waiting on it after the test
// has returned.
qor_test::Gate abandoned_test_gate;
void waits_until_abandoned() {
    abandoned_test_gate.wait();
}

TEST(ParallelRun, FailFastStopsAtTheFirstFailure) {
    abandoned_test_gate.close();
    EventLog log;
    RunConfig config = with_threads(2);
    config.fail_fast = true;
    const std::vector<qor::TestCase> table = {table_entry("a_waits", waits_until_abandoned),
                                              table_entry("b_fails", fails),
                                              table_entry("c_never_starts", passes)};
    // The gate opens only after this call, so a loop that joined the test still running would
    // never return. The first test holds one slot while the second fails in the other, which
    // leaves no moment for the third to start.
    ASSERT_TRUE(run(config, table, log).ok());
    // The abandoned test may still finish; its completion goes nowhere.
    abandoned_test_gate.open();
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"filtered_out 0", "filtered 3", "W a_waits",
                                                       "W b_fails", "R b_fails"}));
}

TEST(SerialRun, FailFastStopsAfterReportingTheFailure) {
    EventLog log;
    RunConfig config = with_threads(1);
    config.fail_fast = true;
    ASSERT_TRUE(run(config, {table_entry("a", fails), table_entry("b", passes)}, log).ok());
    // The failing test's result is still delivered before the stop, and b does not even get a
    // Wait.
    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{"filtered_out 0", "filtered 2", "W a", "R a"}));
}

TEST(RunLoop, HandlerErrorStopsTheRunAtOnce) {
    for (const std::size_t threads : {1u, 2u}) {
        std::vector<std::string> seen;
        // Accepts every event up to the Wait of b, then reports an error once. Counts, flushes and
        // timeouts are accepted without being noted.
        const auto fail_on_second_wait = [&](qor::RunEvent event) -> qor::IoStatus {
            if (const auto* wait = std::get_if<qor::RunEvent::Wait>(&event.value)) {
                seen.push_back(wait->meta.name);
                if (wait->meta.name == "b")
                    return qor::IoError::os(EPIPE);
            }
            if (std::holds_alternative<qor::RunEvent::Result>(event.value))
                seen.push_back("result");
            return {};
        };
        const qor::IoStatus status =
            qor::run_selected_tests(with_threads(threads),
                                    std::vector{table_entry("a", passes), table_entry("b", passes),
                                                table_entry("c", passes)},
                                    fail_on_second_wait, qor::long_running_warning_period);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().os_code(), EPIPE);
        // Only the last entry is compared, since what comes before it depends on the threads:
        // serially a's result precedes b, while in parallel both Waits can come first and a's
        // result must then not be delivered any more.
        EXPECT_EQ(seen.back(), "b") << threads << " threads";
    }
}

TEST(RunLoop, EmptySelectionReportsCountsOnly) {
    EventLog log;
    RunConfig config = with_threads(2);
    config.filters = {"no_such_test"};
    ASSERT_TRUE(run(config, {table_entry("a", passes), table_entry("b", passes)}, log).ok());
    // A filter that matches nothing is no error: the run succeeds and sends both counts but no
    // Wait or Result.
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"filtered_out 2", "filtered 0"}));
}

TEST(RunLoop, IdentifiersFollowTheSelectionBeforeShuffling) {
    EventLog log;
    RunConfig config = with_threads(1);
    config.filters = {"keep"};
    config.shuffle_seed = 42;
    const std::vector<qor::TestCase> table = {
        table_entry("drop_x", passes), table_entry("keep_a", passes), table_entry("keep_b", passes),
        table_entry("drop_y", passes), table_entry("keep_c", passes)};
    ASSERT_TRUE(run(config, table, log).ok());
    EXPECT_EQ(log.entries()[0], "filtered_out 2");
    // Identifiers count the selected tests in table order: keep_c is at index 4 of the table but
    // gets 2, as two entries were dropped before it. The shuffle changes only the order in which
    // they run.
    const std::map<std::string, std::size_t> expected_ids = {
        {"keep_a", 0}, {"keep_b", 1}, {"keep_c", 2}};
    for (const qor::TestCompletion& completion : log.results()) {
        // Looking up by name makes the check independent of the shuffled order, and `at` throws if
        // a dropped test was run after all.
        EXPECT_EQ(completion.test_id, expected_ids.at(completion.meta.name));
    }
}

// Atomic because two test threads could set it at the same time if the bodies did run.
std::atomic<bool> benchmark_only_body_ran{false};
void must_not_run() {
    benchmark_only_body_ran = true;
}

TEST(RunLoop, BenchmarkOnlyRunReportsEveryTestIgnoredWithoutRunningIt) {
    EventLog log;
    RunConfig config = with_threads(2);
    // The table holds plain tests only, so with these two switches nothing in it is eligible to
    // run, yet every entry still has to be reported.
    config.run_plain_tests = false;
    config.run_benchmarks = true;
    ASSERT_TRUE(
        run(config, {table_entry("a", must_not_run), table_entry("b", must_not_run)}, log).ok());
    ASSERT_EQ(log.results().size(), 2u);
    for (const auto& completion : log.results())
        EXPECT_EQ(completion.outcome, Outcome::ignored());
    EXPECT_FALSE(benchmark_only_body_ran);
}

TEST(RunLoop, DurationOnlyWhenTheRunMeasuresTime) {
    // Setting `time_thresholds` is what turns measuring on; a default policy is enough. The
    // ignored test has no duration in either pass, because its body does not run.
    for (const bool report_time : {false, true}) {
        EventLog log;
        RunConfig config = with_threads(1);
        if (report_time)
            config.time_thresholds = qor::TimingPolicy{};
        ASSERT_TRUE(
            run(config, {table_entry("a", passes), table_entry("b", passes, true)}, log).ok());
        EXPECT_EQ(log.result("a").duration.has_value(), report_time);
        EXPECT_FALSE(log.result("b").duration.has_value());
    }
}

}  // namespace
