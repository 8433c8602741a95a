// The JSON event stream, written into memory; lines are checked byte for
// byte and the tricky ones also by jq.
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/utf8.hpp"
#include "report/json.hpp"
#include "report/json_text.hpp"
#include "report_writer_fixture.hpp"
#include "run_process.hpp"

namespace {

using namespace report_test;

// Calls the JSON event writer directly and compares the text it leaves in recorded with the exact
// expected lines. The same recorder also keeps the number of writes, whether anything is still
// unflushed and the largest unflushed amount, which show how the writer hands its lines over, and
// it can be told to fail a write. Since recorded.text keeps growing, a test that checks several
// results with one writer clears it in between. One test passes the text on to jq through a
// temporary file, to show that an independent parser gets the original text back.
constexpr const char* jq = "/usr/bin/jq";

class JsonEvents : public WriterTest {
  protected:
    qor::JsonEventWriter json{memory_output(recorded)};

    //! Every line the writer wrote was handed over in a single write.
    void expect_one_write_per_line() const {
        // Newlines inside captured output are escaped as a backslash and n, so real newline bytes
        // only end lines. Four events, for instance, must give four newlines and four writes.
        EXPECT_EQ(recorded.writes, static_cast<std::size_t>(std::count(recorded.text.begin(),
                                                                       recorded.text.end(), '\n')));
        // The tests that call this helper don't flush first, so the writer must have flushed its
        // last line by itself.
        EXPECT_FALSE(recorded.unflushed);
    }
};

TEST_F(JsonEvents, RunEvents) {
    // Without a seed the shuffle_seed member is left out; the second call passes 42 and gets it.
    ASSERT_TRUE(json.begin_run(6, std::nullopt).ok());
    ASSERT_TRUE(json.begin_run(2, 42).ok());
    ASSERT_TRUE(json.test_started(test_meta("a")).ok());
    ASSERT_TRUE(json.test_timed_out(test_meta("a")).ok());
    EXPECT_EQ(
        recorded.text,
        "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 6 }\n"
        "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2, \"shuffle_seed\": 42 }\n"
        "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"a\" }\n"
        "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"a\" }\n");
    expect_one_write_per_line();
}

TEST_F(JsonEvents, ResultEventOfEachOutcome) {
    // The members column holds what follows the name. Output of a passed test appears only with
    // show_output, that of a failed one in any case, and empty output adds no stdout member.
    // Durations are written in seconds without trailing zeros: 1200us becomes 0.0012 and 2s
    // becomes 2. In the last row the invalid byte ff turns into the replacement character ef bf
    // bd.
    const struct {
        qor::TestMeta meta;
        Outcome outcome;
        std::string output;
        std::optional<std::chrono::nanoseconds> duration;
        bool show_output;
        const char* members;
    } cases[] = {
        {test_meta("t"), Outcome::ok(), "", {}, false, "\"event\": \"ok\""},
        {test_meta("t"), Outcome::ok(), "hidden", 2s, false, "\"event\": \"ok\", \"exec_time\": 2"},
        {test_meta("t"),
         Outcome::ok(),
         "shown\n",
         {},
         true,
         "\"event\": \"ok\", \"stdout\": \"shown\\n\""},
        {test_meta("t"), Outcome::failed(), "", 1200us, false,
         "\"event\": \"failed\", \"exec_time\": 0.0012"},
        {test_meta("t"),
         Outcome::failed(),
         "say \"x\"\n",
         {},
         false,
         "\"event\": \"failed\", \"stdout\": \"say \\\"x\\\"\\n\""},
        {test_meta("t"),
         Outcome::failed_with_message("why\tnot"),
         "o",
         {},
         false,
         "\"event\": \"failed\", \"stdout\": \"o\", \"message\": \"why\\tnot\""},
        {test_meta("t"), Outcome::time_limit_exceeded(), "", 1500ms, false,
         "\"event\": \"failed\", \"exec_time\": 1.5, \"reason\": \"time limit exceeded\""},
        {ignored_meta("t", reason),
         Outcome::ignored(),
         "",
         {},
         false,
         "\"event\": \"ignored\", \"message\": \"requires exclusive access to a physical Q760\""},
        {ignored_meta("t", std::nullopt),
         Outcome::ignored(),
         "",
         {},
         true,
         "\"event\": \"ignored\""},
        {test_meta("t"),
         Outcome::failed(),
         "\x1b[1m\x7f\xff",
         {},
         false,
         "\"event\": \"failed\", \"stdout\": \"\\u001b[1m\\u007f\xef\xbf\xbd\""},
    };
    for (const auto& c : cases) {
        // The writer is kept for the whole loop, so the text of the previous row has to go before
        // the next comparison.
        recorded.text.clear();
        qor::RunState state;
        state.show_output = c.show_output;
        ASSERT_TRUE(
            json.test_finished(completion(c.meta, c.outcome, c.output, c.duration), state).ok());
        EXPECT_EQ(recorded.text,
                  std::string("{ \"type\": \"test\", \"name\": \"t\", ") + c.members + " }\n");
    }
}

TEST_F(JsonEvents, LargeOutputLeavesInPiecesWithTheSameBytes) {
    // Over a MiB, with escapes, and a character split where the first piece
    // would end followed by invalid bytes.
    std::string output(std::size_t{64} << 10, '"');
    // The last two of the 65536 bytes become e2 82, and the ac appended next completes the euro
    // sign at offset 65536. A writer that repaired each 64 KiB piece on its own would take the
    // halves for invalid bytes. The ff after it really is invalid and must be replaced.
    output.replace(output.size() - 2, 2, "\xe2\x82");
    output += "\xac\xff\n";
    while (output.size() < (std::size_t{1} << 20))
        output += "line\twith \\ and \x01\n";
    ASSERT_TRUE(json.test_finished(completion(test_meta("t"), Outcome::failed(), output), {}).ok());
    // Makes sure that the end of the line has reached recorded before the comparison.
    ASSERT_TRUE(json.flush().ok());
    // The expectation repairs and escapes the whole text in one go, so cutting it into pieces must
    // not show in the result.
    EXPECT_EQ(recorded.text,
              "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\", \"stdout\": \"" +
                  qor::escape_json_text(qor::lossy_utf8(output)) + "\" }\n");
    // With a little over 1 MiB of output, no more than about 256 KiB may wait unflushed at any
    // time. Collecting the whole line before writing it would fail here.
    EXPECT_LT(recorded.most_unflushed_bytes, output.size() / 4);
}

TEST_F(JsonEvents, SuiteResult) {
    qor::RunState state;
    state.passed_count = 1;
    state.ignored_count = 6;
    state.filtered_out_count = 3;
    state.elapsed = 0ns;
    // Two answers are nested here: ok() says that the line was written, value() whether the run
    // passed. Ignored tests don't make it fail.
    auto passed = json.end_run(state);
    ASSERT_TRUE(passed.ok());
    EXPECT_TRUE(passed.value());
    // The state is reused, so the passed, ignored and filtered-out counts appear again in the
    // second line.
    state.failed_count = 2;
    state.elapsed = 2s;
    passed = json.end_run(state);
    ASSERT_TRUE(passed.ok());
    EXPECT_FALSE(passed.value());
    EXPECT_EQ(
        recorded.text,
        "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 1, \"failed\": 0, \"ignored\": 6, "
        "\"measured\": 0, \"filtered_out\": 3, \"exec_time\": 0 }\n"
        "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 2, "
        "\"ignored\": 6, \"measured\": 0, \"filtered_out\": 3, \"exec_time\": 2 }\n");
}

TEST_F(JsonEvents, DiscoveryEvents) {
    qor::TestMeta listed = ignored_meta("listed", reason);
    listed.source_path = "crates/qor-runtime/tests/hardware_e2e.cpp";
    listed.start_line = 12;
    listed.start_col = 4;
    listed.end_line = 12;
    listed.end_col = 50;
    ASSERT_TRUE(json.begin_discovery().ok());
    // The 42 bytes are the complete discovery line with its newline, so it must be out before the
    // first test is reported.
    EXPECT_EQ(recorded.text.size(), 42u);
    ASSERT_TRUE(json.test_discovered(listed, "test").ok());
    // The second argument becomes the type member. A test that isn't ignored still gets an
    // ignore_message, as an empty string.
    ASSERT_TRUE(json.test_discovered(test_meta("plain"), "benchmark").ok());
    // The totals come from this argument and aren't counted from the events: two entries were
    // reported, but the line says 6.
    ASSERT_TRUE(json.end_discovery({6, 6}).ok());
    EXPECT_EQ(
        recorded.text,
        "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
        "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"listed\", \"ignore\": true, "
        "\"ignore_message\": \"requires exclusive access to a physical Q760\", "
        "\"source_path\": \"crates/qor-runtime/tests/hardware_e2e.cpp\", \"start_line\": 12, "
        "\"start_col\": 4, \"end_line\": 12, \"end_col\": 50 }\n"
        "{ \"type\": \"benchmark\", \"event\": \"discovered\", \"name\": \"plain\", "
        "\"ignore\": false, \"ignore_message\": \"\", \"source_path\": \"\", \"start_line\": 0, "
        "\"start_col\": 0, \"end_line\": 0, \"end_col\": 0 }\n"
        "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 6, \"benchmarks\": 0, "
        "\"total\": 6, \"ignored\": 6 }\n");
    expect_one_write_per_line();
}

TEST_F(JsonEvents, LinesAreValidJsonThatKeepsTheText) {
    // jq is optional on the machine; without it the test is skipped and doesn't fail.
    if (::access(jq, X_OK) != 0)
        GTEST_SKIP() << "jq is not installed";
    std::string every_byte;
    // Covers the bytes 1 to 127, which include control characters, the quote, the backslash and
    // 0x7f.
    for (int byte = 1; byte < 128; ++byte)
        every_byte += static_cast<char>(byte);
    ASSERT_TRUE(
        json.test_finished(completion(test_meta("t"), Outcome::failed(), every_byte), {}).ok());
    ASSERT_TRUE(
        json.test_finished(completion(test_meta("u"), Outcome::failed(), "caf\xc3\xa9\xff"), {})
            .ok());
    qor_test::TempDir temp;
    const std::string path = temp.file("events.json");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before jq opens it.
    std::ofstream(path) << recorded.text;
    // jq decodes each line and prints its stdout member raw, each followed by "|".
    const auto raw = qor_test::run_process(jq, {"-j", ".stdout, \"|\"", path});
    ASSERT_EQ(raw.exit_code, 0) << raw.err;
    // ASCII must come back unchanged, and so must the valid two-byte character; only the invalid
    // ff is replaced.
    EXPECT_EQ(raw.out, every_byte + "|caf\xc3\xa9\xef\xbf\xbd|");
}

TEST_F(JsonEvents, ReturnsTheWriteError) {
    // Writes are counted from 1, so the very first one fails and the writer has to pass its error
    // on.
    recorded.failing_write = 1;
    const auto started = json.test_started(test_meta("t"));
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().os_code(), EPIPE);
}

}  // namespace
