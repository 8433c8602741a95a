// Checks failing in a real run: what the failed test's output shows for each
// form, where it stands, and how the test ends.
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::backtrace_note;
using qor_test::hide_columns;
using qor_test::normalised;
using qor_test::ProcessResult;

// Relative to the source root. The reports name the file this way, and `line_of` puts the source
// directory in front to open it.
const std::string suite_source = "tests/check_suite/check_suite.cpp";

// Takes the arguments by value because it adds to them. One test thread keeps the tests of a run
// from mixing their output.
ProcessResult run_suite(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--test-threads", "1"});
    return qor_test::run_in_clean_environment(test_paths::check_suite, arguments);
}

// The number of the suite source's line that contains `text`; 0 when none does.
int line_of(const std::string& text) {
    // If the file cannot be opened, the first read fails and the result is 0, so the expected
    // place reads `:0:` and the comparison fails.
    std::ifstream source(std::string(test_paths::source_dir) + "/" + suite_source);
    std::string line;
    // Counts from 1, as reports do, and stops at the first match. The text looked for must
    // therefore not occur earlier in the suite, not even in a comment, or the expected line is
    // wrong.
    for (int number = 1; std::getline(source, line); ++number) {
        if (line.find(text) != std::string::npos)
            return number;
    }
    return 0;
}

// Looks the line up at run time, so the suite can be edited without changing numbers here. The
// column stays a placeholder, the same one `hide_columns` is used to put into the real output.
std::string place(const std::string& statement) {
    return suite_source + ":" + std::to_string(line_of(statement)) + ":<col>";
}

// What a failed QOR_EXPECT writes.
std::string recorded(const std::string& thread, const std::string& statement,
                     const std::string& message) {
    return qor_test::check_failure_report(thread, place(statement), message);
}

// The report of a panic that ends a test. After failed QOR_EXPECTs the closing panic is expected
// at the place of the first of them, so callers pass that check's statement again.
std::string panicked(const std::string& thread, const std::string& statement,
                     const std::string& message) {
    return qor_test::panic_report(thread, place(statement), message);
}

// The test's captured output as the pretty report shows it, up to the list of failures.
std::string captured_output(const std::string& out, const std::string& test) {
    const std::string header = qor_test::captured_output_header(test);
    const std::size_t start = out.find(header);
    // The marker matches no expected output, so a missing section shows up as a plain difference
    // in the comparison.
    if (start == std::string::npos)
        return "<no captured output>";
    const std::size_t body = start + header.size();
    // Searching from `body` on skips any such heading earlier in the output. If there is none, the
    // count is still larger than what is left and `substr` takes everything to the end.
    return out.substr(body, out.find("\n\nfailures:\n", body) - body);
}

// `name` selects the test and finds its output section. `result_line` is kept apart because a test
// that should panic is printed with ` - should panic` after its name. `output` is the complete
// captured text, not an excerpt.
struct FailingTest {
    std::string name;
    std::string result_line;
    std::string output;
};

// Names the case in test listings.
void PrintTo(const FailingTest& c, std::ostream* out) {
    *out << c.name;
}

class FailedChecks : public testing::TestWithParam<FailingTest> {};

// Runs a single failing test, which the suite marks as ignored so that a plain run passes over it.
// The captured section is compared as a whole, so a missing, extra or reordered report fails the
// case, and standard error must stay empty because capture is on.
TEST_P(FailedChecks, ShowTheirMessagesAndFailTheTest) {
    const FailingTest& c = GetParam();
    const ProcessResult result = run_suite({"--ignored", "--exact", c.name});
    // 101 is the exit code of a run in which a test failed.
    EXPECT_EQ(result.exit_code, 101) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    const std::string out = normalised(result.out, hide_columns);
    EXPECT_NE(out.find("\ntest " + c.result_line + " ... FAILED\n"), std::string::npos) << out;
    EXPECT_EQ(captured_output(out, c.name), c.output) << out;
}

// Each of these texts serves twice in its case: for the failed check, and for the closing panic
// reported at the same place. `go_on` is a fragment, enough to find the line.
const std::string go_on = "tiles_answering(), 4, \"after reset\"";
const std::string thread_check = "QOR_EXPECT_LT(tiles_answering(), 2)";
const std::string std_thread_check = "QOR_EXPECT_EQ(tiles_answering(), 7)";
const std::string wrong_type = "QOR_EXPECT_THROWS_AS(reset_tile(9), std::invalid_argument)";

// Each output is built in the order it is written. For `expect_failures_go_on` that is two
// records, the line the test prints afterwards, then a panic counting 2 checks at the first
// check's place, and only there the backtrace note. On other threads the record names that thread,
// while the closing panic names the test. For tests that should panic, neither the expected panic
// nor the closing one makes up for a failed check: the run adds `note: 1 check(s) failed`. The
// names must be unique and hold only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    EachForm, FailedChecks,
    testing::Values(
        FailingTest{"expect_failures_go_on", "expect_failures_go_on",
                    recorded("expect_failures_go_on", go_on,
                             "check `tiles_answering() == 4` failed: after reset\n"
                             "  left: 3\n right: 4") +
                        recorded("expect_failures_go_on", "QOR_EXPECT(tiles_answering() > 5)",
                                 "check `tiles_answering() > 5` failed\n"
                                 "  left: 3\n right: 5") +
                        "still running\n" +
                        panicked("expect_failures_go_on", go_on, "2 check(s) failed") +
                        backtrace_note},
        FailingTest{
            "expect_failure_on_a_started_thread", "expect_failure_on_a_started_thread",
            recorded("tile_worker", thread_check,
                     "check `tiles_answering() < 2` failed\n  left: 3\n right: 2") +
                panicked("expect_failure_on_a_started_thread", thread_check, "1 check(s) failed") +
                backtrace_note},
        FailingTest{
            "expect_failure_on_a_std_thread", "expect_failure_on_a_std_thread",
            recorded("<unnamed>", std_thread_check,
                     "check `tiles_answering() == 7` failed\n  left: 3\n right: 7") +
                panicked("expect_failure_on_a_std_thread", std_thread_check, "1 check(s) failed") +
                backtrace_note},
        FailingTest{
            "expect_failure_then_expected_panic",
            "expect_failure_then_expected_panic - should panic",
            recorded("expect_failure_then_expected_panic", "QOR_EXPECT_NE(tiles_answering(), 3)",
                     "check `tiles_answering() != 3` failed\n  left: 3\n right: 3") +
                panicked("expect_failure_then_expected_panic", "QOR_PANIC(\"tile 9 gone\")",
                         "tile 9 gone") +
                backtrace_note + "note: 1 check(s) failed"},
        FailingTest{"expect_failure_ends_a_should_panic_test",
                    "expect_failure_ends_a_should_panic_test - should panic",
                    recorded("expect_failure_ends_a_should_panic_test",
                             "QOR_EXPECT_GE(tiles_answering(), 4)",
                             "check `tiles_answering() >= 4` failed\n  left: 3\n right: 4") +
                        panicked("expect_failure_ends_a_should_panic_test",
                                 "QOR_EXPECT_GE(tiles_answering(), 4)", "1 check(s) failed") +
                        backtrace_note + "note: 1 check(s) failed"},
        FailingTest{"check_throws_nothing_thrown", "check_throws_nothing_thrown",
                    panicked("check_throws_nothing_thrown", "QOR_CHECK_THROWS(reset_tile(2)",
                             "check `reset_tile(2)` throws failed: tile 2\n  thrown: nothing") +
                        backtrace_note},
        FailingTest{"expect_throws_another_type", "expect_throws_another_type",
                    recorded("expect_throws_another_type", wrong_type,
                             "check `reset_tile(9)` throws `std::invalid_argument` failed\n"
                             "  thrown: std::out_of_range: \"tile 9 outside the grid\"") +
                        recorded("expect_throws_another_type", "QOR_EXPECT_THROWS(reset_tile(1))",
                                 "check `reset_tile(1)` throws failed\n  thrown: nothing") +
                        panicked("expect_throws_another_type", wrong_type, "2 check(s) failed") +
                        backtrace_note},
        FailingTest{"check_near_too_far", "check_near_too_far",
                    panicked("check_near_too_far", "QOR_CHECK_NEAR(ratio, 0.5, 1e-3)",
                             "check `|ratio - 0.5| <= 1e-3` failed\n"
                             "  left: 0.52\n right: 0.5\n  diff: 0.020000000000000018") +
                        backtrace_note},
        FailingTest{
            "expect_near_too_far", "expect_near_too_far",
            recorded("expect_near_too_far", "QOR_EXPECT_NEAR(10, 14, 3)",
                     "check `|10 - 14| <= 3` failed\n  left: 10\n right: 14\n  diff: 4") +
                panicked("expect_near_too_far", "QOR_EXPECT_NEAR(10, 14, 3)", "1 check(s) failed") +
                backtrace_note}),
    [](const testing::TestParamInfo<FailingTest>& info) { return info.param.name; });

// The table above hides columns, so this test reads the raw output to see that the closing panic
// repeats the column as well as the line.
TEST(FailedChecks, EndAtTheFirstFailedChecksColumnToo) {
    const ProcessResult result = run_suite({"--ignored", "--exact", "expect_failures_go_on"});
    // Captures `line:column` as one text. The colon and line end after it tie the match to a
    // report's heading.
    const std::regex place(R"(check_suite\.cpp:([0-9]+:[0-9]+):\n)");
    std::vector<std::string> places;
    for (auto match = std::sregex_iterator(result.out.begin(), result.out.end(), place);
         match != std::sregex_iterator(); ++match) {
        places.push_back((*match)[1]);
    }
    // Two failed checks and the closing panic make three places. It has to be an ASSERT, since the
    // lines below index the vector.
    ASSERT_EQ(places.size(), 3u) << result.out;
    EXPECT_EQ(places[2], places[0]) << result.out;
    // The two checks stand at different places, which shows that the equality above does not come
    // from one fixed place in every report.
    EXPECT_NE(places[1], places[0]) << result.out;
}

// Runs the whole suite in one process, where a count of failed checks kept beyond its test would
// spoil a later one. In name order `holding_checks_pass` comes after all nine failing tests and
// must still pass.
TEST(FailedChecks, CountForTheirOwnTestOnly) {
    const ProcessResult result = run_suite({"--include-ignored"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_NE(result.out.find("test holding_checks_pass ... ok\n"), std::string::npos)
        << result.out;
    // The nine are the cases of the table above; a failing test added to the suite changes this
    // number.
    EXPECT_NE(result.out.find("test result: FAILED. 1 passed; 9 failed; 0 ignored;"),
              std::string::npos)
        << result.out;
}

// Without capture the same record and closing panic go to standard error. That stream is compared
// as a whole, so nothing else may be written there.
TEST(FailedChecks, GoToStandardErrorWithoutCapture) {
    const ProcessResult result =
        run_suite({"--ignored", "--exact", "expect_near_too_far", "--no-capture"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(
        normalised(result.err, hide_columns),
        recorded("expect_near_too_far", "QOR_EXPECT_NEAR(10, 14, 3)",
                 "check `|10 - 14| <= 3` failed\n  left: 10\n right: 14\n  diff: 4") +
            panicked("expect_near_too_far", "QOR_EXPECT_NEAR(10, 14, 3)", "1 check(s) failed") +
            backtrace_note);
}

}  // namespace
