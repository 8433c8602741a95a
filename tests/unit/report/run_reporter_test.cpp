// The run reporter's counting, log lines and calls to the report writer.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/log_file.hpp"
#include "report/run_reporter.hpp"
#include "report_writer_fixture.hpp"
#include "run_process.hpp"

namespace {

using namespace report_test;

// Records each call with the counters the writer was shown.
class RecordingWriter : public qor::ReportWriter {
  public:
    // Each entry is the text built by the override that was called, followed by its arguments
    // where a test needs them. A call that is made to fail is listed too.
    std::vector<std::string> calls;
    std::optional<std::size_t> failing_call;  //!< 1-based call that fails with a broken pipe
    std::size_t flushes = 0;                  //!< flush calls, kept apart from `calls`

    qor::IoStatus begin_discovery() override { return record("begin_discovery"); }
    qor::IoStatus test_discovered(const qor::TestMeta& meta, std::string_view) override {
        return record("test_discovered " + meta.name);
    }
    qor::IoStatus end_discovery(const qor::DiscoveryCounts&) override {
        return record("end_discovery");
    }
    qor::IoStatus begin_run(std::size_t count, std::optional<std::uint64_t> seed) override {
        // A run of 2 tests with seed 99 reads "begin_run 2 99", and one without a seed ends in
        // "-".
        return record("begin_run " + std::to_string(count) + " " +
                      (seed ? std::to_string(*seed) : "-"));
    }
    qor::IoStatus test_started(const qor::TestMeta& meta) override {
        return record("test_started " + meta.name);
    }
    qor::IoStatus test_timed_out(const qor::TestMeta& meta) override {
        return record("test_timed_out " + meta.name);
    }
    qor::IoStatus test_finished(const qor::TestCompletion& done,
                                const qor::RunState& state) override {
        // The counters are put into text at the moment of the call, so a later change to the
        // reporter's state cannot alter what the test compares.
        return record("test_finished " + done.meta.name + " seen " + counts(state));
    }
    qor::IoResult<bool> end_run(const qor::RunState& state) override {
        // A recorded failure returns from here as an error. Without one, the verdict depends on
        // failed_count alone.
        QOR_TRY(record("end_run " + counts(state)));
        return state.failed_count == 0;
    }
    qor::IoStatus flush() override {
        ++flushes;
        return {};
    }

    //! passed/failed/ignored/total
    static std::string counts(const qor::RunState& state) {
        return std::to_string(state.passed_count) + "/" + std::to_string(state.failed_count) + "/" +
               std::to_string(state.ignored_count) + "/" + std::to_string(state.total_count);
    }

  private:
    // The call is stored before the check, so calls.size() is already its 1-based number and the
    // failing call stays visible in the list. An empty failing_call equals no number, so nothing
    // fails by default.
    qor::IoStatus record(std::string call) {
        calls.push_back(std::move(call));
        if (calls.size() == failing_call)
            return qor::IoError::os(EPIPE);
        return {};
    }
};

// Takes the completion by value and moves it into the event, which then owns the metadata and the
// output text.
RunEvent result(qor::TestCompletion done) {
    return {RunEvent::Result{std::move(done)}};
}

// The writer belongs to the fixture and not to the reporter, so a test can read its calls and set
// failing_call while a reporter is using it.
class RunReporterTest : public ::testing::Test {
  protected:
    RecordingWriter writer;
    qor_test::TempDir temp;
    // Must stay below temp: members are initialised in the order they are declared, and this path
    // is asked from temp.
    std::string log_path = temp.file("run.log");

    qor::LogFile log_file() {
        auto created = qor::LogFile::create(log_path);
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // LogFile cannot do.
        EXPECT_TRUE(created.ok());
        return std::move(created.value());
    }
};

// A failing event (a result word whose colour cannot be set) ends the run,
// but what the writer already holds (the test's name) still goes out.
TEST_F(RunReporterTest, FlushesWhatTheWriterHoldsWhenAnEventFails) {
    // The second argument is the optional log file, here none, and the third becomes
    // state().show_output.
    qor::RunReporter reporter(writer, std::nullopt, false);
    ASSERT_TRUE(reporter.handle_run_event({RunEvent::Filtered{1, std::nullopt}}).ok());
    ASSERT_TRUE(reporter.handle_run_event({RunEvent::Wait{test_meta("a")}}).ok());
    ASSERT_EQ(writer.flushes, 0u);
    // Filtered and Wait have already used calls 1 and 2 (begin_run and test_started), so call 3 is
    // the test_finished caused by the result below.
    writer.failing_call = 3;

    const qor::IoStatus failed =
        reporter.handle_run_event(result(completion(test_meta("a"), Outcome::ok())));

    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().os_code(), EPIPE);
    // The count was 0 just before the failing event, so this one flush came from handling the
    // failure itself.
    EXPECT_EQ(writer.flushes, 1u);
}

TEST_F(RunReporterTest, ForwardsEventsAndShowsTheWriterTheStateBeforeCounting) {
    qor::RunReporter reporter(writer, std::nullopt, false);
    // FilteredOut changes only a counter and makes no writer call. The other six events make one
    // call each, and end_run adds the seventh entry in the expected list.
    const RunEvent events[] = {
        {RunEvent::FilteredOut{4}},
        {RunEvent::Filtered{2, 99}},
        {RunEvent::Wait{test_meta("a")}},
        result(completion(test_meta("a"), Outcome::ok())),
        {RunEvent::Wait{test_meta("b")}},
        {RunEvent::Timeout{test_meta("b")}},
        result(completion(test_meta("b"), Outcome::failed())),
    };
    for (const RunEvent& event : events)
        ASSERT_TRUE(reporter.handle_run_event(event).ok());
    reporter.set_elapsed(3ms);
    const auto passed = reporter.end_run();
    ASSERT_TRUE(passed.ok());
    EXPECT_FALSE(passed.value());
    // Each test_finished sees the counters without its own result: a sees 0/0/0/2, and b sees
    // 1/0/0/2 because a has been counted by then. Only end_run sees both, as 1/1/0/2.
    EXPECT_EQ(writer.calls, (std::vector<std::string>{
                                "begin_run 2 99",
                                "test_started a",
                                "test_finished a seen 0/0/0/2",
                                "test_started b",
                                "test_timed_out b",
                                "test_finished b seen 1/0/0/2",
                                "end_run 1/1/0/2",
                            }));
    EXPECT_EQ(reporter.state().filtered_out_count, 4u);
    EXPECT_EQ(reporter.state().elapsed, 3ms);
    // One passed and one failed make the total of 2. The 4 filtered-out tests are not part of that
    // total.
    EXPECT_TRUE(reporter.counts_add_up());
}

TEST_F(RunReporterTest, CountsEachOutcomeInItsList) {
    // The enumerators must keep the order of the lists array below, because their values are used
    // as indexes into it.
    enum class List { passed, failed, ignored, time_failed };
    const struct {
        Outcome outcome;
        std::string output;
        List list;
        const char* note;
    } cases[] = {
        {Outcome::ok(), "out\n", List::passed, ""},
        {Outcome::failed(), "boom\n", List::failed, ""},
        {Outcome::failed_with_message("too slow"), "", List::failed, "note: too slow"},
        {Outcome::failed_with_message("why"), "text", List::failed, "note: why"},
        {Outcome::ignored(), "", List::ignored, ""},
        {Outcome::time_limit_exceeded(), "tick", List::time_failed, ""},
    };
    for (const auto& c : cases) {
        // A new reporter for each case starts from zero counts, so a result from an earlier case
        // cannot show up in a later one's lists.
        qor::RunReporter reporter(writer, std::nullopt, true);
        ASSERT_TRUE(reporter.handle_run_event({RunEvent::Filtered{1, std::nullopt}}).ok());
        ASSERT_TRUE(
            reporter.handle_run_event(result(completion(test_meta("t"), c.outcome, c.output)))
                .ok());
        const qor::RunState& state = reporter.state();
        EXPECT_TRUE(state.show_output);
        EXPECT_TRUE(reporter.counts_add_up());
        const std::vector<qor::ReportedTest>* lists[] = {&state.passed_tests, &state.failed_tests,
                                                         &state.ignored_tests,
                                                         &state.time_failed_tests};
        // Looks at all four lists, so a test that landed in the right list and also in a second
        // one would fail here.
        for (std::size_t i = 0; i < 4; ++i) {
            const bool expected_here = i == static_cast<std::size_t>(c.list);
            ASSERT_EQ(lists[i]->size(), expected_here ? 1u : 0u) << c.output;
            if (expected_here) {
                EXPECT_EQ(lists[i]->front().output, c.output);
                // Only a failure that carries a message gets a note, made of "note: " and that
                // message. A plain failure or a time limit leaves it empty.
                EXPECT_EQ(lists[i]->front().note, c.note);
            }
        }
        EXPECT_EQ(state.passed_count, c.list == List::passed ? 1u : 0u);
        EXPECT_EQ(state.ignored_count, c.list == List::ignored ? 1u : 0u);
        // A test over its time limit has a list of its own but still counts as failed, so
        // failed_count can be larger than failed_tests.size().
        EXPECT_EQ(state.failed_count,
                  c.list == List::failed || c.list == List::time_failed ? 1u : 0u);
    }
}

TEST_F(RunReporterTest, CountsThatDoNotAddUpAreDetected) {
    qor::RunReporter reporter(writer, std::nullopt, false);
    // Two tests are announced and one result follows, so the counts reach 1 of 2.
    ASSERT_TRUE(reporter.handle_run_event({RunEvent::Filtered{2, std::nullopt}}).ok());
    ASSERT_TRUE(reporter.handle_run_event(result(completion(test_meta("t"), Outcome::ok()))).ok());
    EXPECT_FALSE(reporter.counts_add_up());
}

TEST_F(RunReporterTest, WritesOneLogLinePerResult) {
    // A line holds the outcome, then ": " and the message or ignore reason if there is one, then
    // the name, then the duration if known. Durations have three decimals: 12400us is 0.0124 s and
    // is written as 0.012s.
    const struct {
        qor::TestCompletion done;
        const char* line;
    } cases[] = {
        {completion(test_meta("a"), Outcome::ok()), "ok a\n"},
        {completion(test_meta("b"), Outcome::ok(), "", 12400us), "ok b <0.012s>\n"},
        {completion(test_meta("c"), Outcome::failed(), "", 1000400us), "failed c <1.000s>\n"},
        {completion(test_meta("d"), Outcome::failed_with_message("why")), "failed: why d\n"},
        {completion(ignored_meta("e", reason), Outcome::ignored()),
         "ignored: requires exclusive access to a physical Q760 e\n"},
        {completion(ignored_meta("f", std::nullopt), Outcome::ignored()), "ignored f\n"},
        {completion(test_meta("g"), Outcome::time_limit_exceeded(), "", 2s),
         "failed (time limit exceeded) g <2.000s>\n"},
    };
    std::string expected;
    qor::RunReporter reporter(writer, log_file(), false);
    for (const auto& c : cases) {
        ASSERT_TRUE(reporter.handle_run_event(result(c.done)).ok());
        expected += c.line;
        // The file grows as results arrive.
        EXPECT_EQ(qor_test::read_file(log_path), expected);
    }
}

TEST_F(RunReporterTest, LogFileIsTruncatedAndCreatedWithTheUmask) {
    // The temporary stream closes at the end of this statement, so the old text is in the file
    // before log_file() opens it.
    std::ofstream(log_path) << "old contents that must go\n";
    { qor::RunReporter reporter(writer, log_file(), false); }
    EXPECT_EQ(qor_test::read_file(log_path), "");

    const std::string fresh = temp.file("fresh.log");
    // The umask belongs to the whole process, so it is put back right after the one call under
    // test, before an assertion can leave the function.
    const mode_t previous = ::umask(027);
    auto created = qor::LogFile::create(fresh);
    ::umask(previous);
    ASSERT_TRUE(created.ok());
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    // Mode 0666 with the bits of 027 cleared is 0640: the owner reads and writes, the group reads,
    // others get nothing.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(RunReporterTest, LogFileInAMissingDirectoryIsNotFound) {
    // The directory "missing" is not there, and create reports that instead of making it.
    const auto created = qor::LogFile::create(temp.file("missing/run.log"));
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error().kind(), "NotFound");
}

TEST_F(RunReporterTest, LogWriteErrorStopsBeforeTheWriter) {
    // Opening /dev/full succeeds and writing to it fails with "no space left", so the error comes
    // with the first log line and not from create.
    auto full = qor::LogFile::create("/dev/full");
    ASSERT_TRUE(full.ok());
    qor::RunReporter reporter(writer, std::move(full.value()), false);
    const auto handled =
        reporter.handle_run_event(result(completion(test_meta("t"), Outcome::ok())));
    ASSERT_FALSE(handled.ok());
    EXPECT_EQ(handled.error().kind(), "StorageFull");
    // The log line goes out before the writer is called and before the result is counted, so its
    // failure leaves both untouched.
    EXPECT_TRUE(writer.calls.empty());
    EXPECT_EQ(reporter.state().passed_count, 0u);
}

TEST_F(RunReporterTest, WriterErrorIsReturnedAndTheTestIsNotCounted) {
    // No Filtered or Wait event is sent here, so the writer's first call is already test_finished.
    writer.failing_call = 1;
    qor::RunReporter reporter(writer, log_file(), false);
    const auto handled =
        reporter.handle_run_event(result(completion(test_meta("t"), Outcome::ok())));
    ASSERT_FALSE(handled.ok());
    EXPECT_EQ(handled.error().os_code(), EPIPE);
    EXPECT_EQ(reporter.state().passed_count, 0u);
    // The log line was written before the writer failed and is not taken back, so the log can hold
    // a result that the counters lack.
    EXPECT_EQ(qor_test::read_file(log_path), "ok t\n");
}

}  // namespace
