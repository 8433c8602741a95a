// Listing: discovery calls on the writer, counts, and the log file.
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/listing.hpp"
#include "run_process.hpp"

namespace {

using qor::IoError;
using qor::IoStatus;

// Records every call as a line; fails the call with the given number (1-based) when asked.
class RecordingWriter : public qor::ReportWriter {
  public:
    // Without an argument no call fails, because an empty optional never compares equal to a
    // count.
    explicit RecordingWriter(std::optional<std::size_t> failing_call = std::nullopt)
        : failing_call_(failing_call) {}

    IoStatus begin_discovery() override { return record("begin"); }
    // The mark is taken from the meta passed in, not from the table, so a test whose mark was
    // cleared during selection is recorded without "(ignored)".
    IoStatus test_discovered(const qor::TestMeta& meta, std::string_view kind) override {
        return record(std::string(kind) + " " + meta.name + (meta.ignored ? " (ignored)" : ""));
    }
    IoStatus end_discovery(const qor::DiscoveryCounts& counts) override {
        return record("end tests=" + std::to_string(counts.tests) +
                      " benchmarks=" + std::to_string(counts.benchmarks) +
                      " ignored=" + std::to_string(counts.ignored));
    }
    // Listing is not expected to reach the run callbacks from here on. They still record
    // themselves, so a stray call shows up as an extra entry in the compared list.
    IoStatus begin_run(std::size_t, std::optional<std::uint64_t>) override {
        return record("begin_run");
    }
    IoStatus test_started(const qor::TestMeta&) override { return record("test_started"); }
    IoStatus test_timed_out(const qor::TestMeta&) override { return record("test_timed_out"); }
    IoStatus test_finished(const qor::TestCompletion&, const qor::RunState&) override {
        return record("test_finished");
    }
    // Returns a bool result rather than a status, so it cannot go through record() and never fails
    // on request.
    qor::IoResult<bool> end_run(const qor::RunState&) override {
        calls.push_back("end_run");
        return true;
    }

    std::vector<std::string> calls;

  private:
    // The call is stored before the failure check, which makes the size its 1-based number and
    // leaves the failing call as the last entry. With a failing call of 3, two calls succeed and
    // the third is recorded and returns EPIPE.
    IoStatus record(std::string call) {
        calls.push_back(std::move(call));
        if (failing_call_ == calls.size())
            return IoError::os(EPIPE);
        return {};
    }
    std::optional<std::size_t> failing_call_;
};

// Only the name and the ignored mark matter for listing; the second member stays null.
qor::TestCase test(std::string name, bool ignored) {
    return {qor::TestMeta{.name = std::move(name), .ignored = ignored}, nullptr};
}

// Two ignored entries and one plain one, so that marks and counts can differ. "graph" matches the
// first two and "host" only the second; the expected calls below depend on this order.
const std::vector<qor::TestCase> table = {
    test("compute_graph", true),
    test("host_graph", true),
    test("plain", false),
};

// The counts describe the selection after marks were changed: with only ignored tests selected,
// two are listed but ignored is 0, since their marks are cleared. Discovery is still begun and
// ended when nothing matches. Shuffle settings must not affect the order here.
TEST(ListTests, ReportsTheSelectionInTableOrderWithCounts) {
    const struct {
        const char* what;
        qor::RunConfig config;
        std::vector<std::string> calls;
    } cases[] = {
        {"everything, ignored marks kept",
         {},
         {"begin", "test compute_graph (ignored)", "test host_graph (ignored)", "test plain",
          "end tests=3 benchmarks=0 ignored=2"}},
        {"only ignored, marks cleared",
         {.ignored_mode = qor::IgnoredMode::only},
         {"begin", "test compute_graph", "test host_graph", "end tests=2 benchmarks=0 ignored=0"}},
        {"a filter",
         {.filters = {"host"}},
         {"begin", "test host_graph (ignored)", "end tests=1 benchmarks=0 ignored=1"}},
        {"nothing matches", {.filters = {"none"}}, {"begin", "end tests=0 benchmarks=0 ignored=0"}},
        {"shuffle and seed keep table order",
         {.shuffle = true, .shuffle_seed = 0, .unstable_enabled = true},
         {"begin", "test compute_graph (ignored)", "test host_graph (ignored)", "test plain",
          "end tests=3 benchmarks=0 ignored=2"}},
        {"bench lists the same",
         {.run_plain_tests = false, .run_benchmarks = true},
         {"begin", "test compute_graph (ignored)", "test host_graph (ignored)", "test plain",
          "end tests=3 benchmarks=0 ignored=2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingWriter writer;
        const IoStatus listed = qor::list_tests(c.config, table, writer);
        // The error is described only when the assertion fails, because the streamed message is
        // not evaluated on success.
        ASSERT_TRUE(listed.ok()) << listed.error().describe();
        EXPECT_EQ(writer.calls, c.calls);
    }
}

// A log line follows only after the writer accepted the same test. When call 3 fails, call 2 has
// already put compute_graph in the log, but host_graph is missing although the writer saw it. When
// call 5, the end of discovery, fails, all three lines are there. The log lines carry no ignored
// mark.
TEST(ListTests, StopsAtTheFirstWriterErrorLeavingEarlierLogLinesWritten) {
    const struct {
        std::size_t failing_call;
        std::vector<std::string> calls;
        std::string log;
    } cases[] = {
        {1, {"begin"}, ""},
        {3,
         {"begin", "test compute_graph (ignored)", "test host_graph (ignored)"},
         "test compute_graph\n"},
        {5,
         {"begin", "test compute_graph (ignored)", "test host_graph (ignored)", "test plain",
          "end tests=3 benchmarks=0 ignored=2"},
         "test compute_graph\ntest host_graph\ntest plain\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing_call);
        // A fresh directory for each case keeps one case's log from being read by the next.
        qor_test::TempDir directory;
        const qor::RunConfig config{.log_path = directory.file("list.log")};
        RecordingWriter writer(c.failing_call);
        const IoStatus listed = qor::list_tests(config, table, writer);
        ASSERT_FALSE(listed.ok());
        EXPECT_EQ(listed.error().describe(), IoError::os(EPIPE).describe());
        EXPECT_EQ(writer.calls, c.calls);
        EXPECT_EQ(qor_test::read_file(*config.log_path), c.log);
    }
}

TEST(ListTests, LogFileHoldsOneLinePerEntryAndReplacesOldContent) {
    qor_test::TempDir directory;
    const std::string path = directory.file("list.log");
    {
        std::FILE* old = std::fopen(path.c_str(), "w");
        ASSERT_NE(old, nullptr);
        // This text is 58 bytes and the new log 35, so overwriting without truncating would leave
        // a visible tail, and appending would leave all of it.
        std::fputs("an older and much longer log that must disappear entirely\n", old);
        // Closing flushes the old text to disk before the listing opens the same path.
        std::fclose(old);
    }
    RecordingWriter writer;
    ASSERT_TRUE(qor::list_tests({.filters = {"graph"}, .log_path = path}, table, writer).ok());
    EXPECT_EQ(qor_test::read_file(path), "test compute_graph\ntest host_graph\n");
}

// The expected mode comes from 0666 with the umask bits removed: 0666 & ~027 = 0640. The file has
// to be new, since a creation mode has no effect on an existing file; the temporary directory
// provides for that.
TEST(ListTests, NewLogFileIsReadableAndWritableByAllLessTheUmask) {
    qor_test::TempDir directory;
    const std::string path = directory.file("list.log");
    // The umask belongs to the whole process. It is put back before the first assertion, because a
    // failing ASSERT returns from the test at once and would leave 027 in force for later tests.
    const mode_t previous = ::umask(027);
    RecordingWriter writer;
    const IoStatus listed = qor::list_tests({.log_path = path}, table, writer);
    ::umask(previous);
    ASSERT_TRUE(listed.ok());
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// The parent directory "missing" is never created, so opening the log fails with ENOENT, which is
// code 2. The empty call list shows that the log is opened before begin_discovery, so no partial
// listing reaches the writer.
TEST(ListTests, UncreatableLogFileFailsBeforeTheWriterIsCalled) {
    qor_test::TempDir directory;
    RecordingWriter writer;
    const IoStatus listed =
        qor::list_tests({.log_path = directory.file("missing/list.log")}, table, writer);
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().describe(),
              R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })");
    EXPECT_TRUE(writer.calls.empty());
}

}  // namespace
