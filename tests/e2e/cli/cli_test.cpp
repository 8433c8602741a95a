// The command line of the real executable: help, errors, listings in each
// format, the log file, and the panics of malformed settings.
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hardware_names.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::ProcessOptions;
using qor_test::ProcessResult;
using qor_test::run_process;

// Expected listings follow the order of these names. The tests below also pick entries 0, 1 and 5
// by index and spell out the total of 6, so adding, removing or reordering names means updating
// those expectations too.
const std::vector<std::string>& hardware_tests = qor_test::hardware_test_names;

// There is no newline at the end because the program writes none after the warning: the tests
// compare standard error with this exact text, or expect the next error to follow on the same
// line.
constexpr const char* deprecation_warning = "warning: `--logfile` is deprecated";

// Runs the suite with the unstable gate set, so -Z unstable-options is accepted.
ProcessResult run_unstable(const std::vector<std::string>& arguments) {
    ProcessOptions options;
    options.environment["QOR_TEST_UNSTABLE"] = "1";
    return run_process(test_paths::hardware_e2e, arguments, options);
}

// Builds the part of a listing that all readable formats share, one `name: test` line per test.
// The blank line and the count are left to the caller, since a quiet listing has neither.
std::string listing_lines(const std::vector<std::string>& names) {
    std::string lines;
    for (const std::string& name : names)
        lines += name + ": test\n";
    return lines;
}

// The help text must show the program as it was typed, so the run uses a relative path instead of
// the full path in `test_paths`.
TEST(CommandLineEndToEnd, HelpShowsTheScreenWithTheProgramAsStarted) {
    const std::string executable = test_paths::hardware_e2e;
    ProcessOptions options;
    // Cuts the path at its last slash, leaving the directory in which `./hardware_e2e` can be
    // found.
    options.working_directory = executable.substr(0, executable.rfind('/'));
    // The bad colour is deliberate: a request for help wins over an invalid option value, so the
    // run still exits with 0.
    const ProcessResult result =
        run_process("./hardware_e2e", {"--color", "bad", "--help"}, options);
    EXPECT_EQ(result.out,
              qor_test::read_file(std::string(test_paths::fixtures_dir) + "/cli/help_screen.txt"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
}

// Several cases hold two things that compete for the output. An unknown option wins over `--help`,
// unlike a bad colour, and a bad colour with `--logfile` must leave out the deprecation warning,
// because standard error is compared as a whole. The last case goes without `-Z unstable-options`,
// so asking for JSON is refused.
TEST(CommandLineEndToEnd, BadCommandLineWritesOneErrorLineAndNothingElse) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--help", "--colour"}, "Unrecognized option: 'colour'"},
        {{"--logfile", "log.txt", "--color", "bad"},
         "argument for --color must be auto, always, or never (was bad)"},
        {{"--list", "--test-threads", "0"}, "argument for --test-threads must not be 0"},
        {{"--format", "json", "--list"},
         "The \"json\" format is only accepted on the nightly compiler with -Z unstable-options"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ProcessResult result = run_process(test_paths::hardware_e2e, c.arguments);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "error: " + c.message + "\n");
        EXPECT_EQ(result.exit_code, 101);
    }
}

// Neither `--ignored`, `--bench`, the JUnit format nor a shuffle seed changes the names, their
// order or the count. A single match is counted as `1 test`. With no match the count comes first,
// without the blank line that otherwise separates it from the names, and `-q` drops both the blank
// line and the count.
TEST(CommandLineEndToEnd, ListingsInReadableFormats) {
    const std::string all = listing_lines(hardware_tests);
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"--list"}, all + "\n6 tests, 0 benchmarks\n"},
        {{"--list", "--ignored", "--bench"}, all + "\n6 tests, 0 benchmarks\n"},
        {{"--list", "--exact", hardware_tests[1]},
         listing_lines({hardware_tests[1]}) + "\n1 test, 0 benchmarks\n"},
        {{"--list", "nothing_matches"}, "0 tests, 0 benchmarks\n"},
        {{"--list", "-q"}, all},
        {{"-Zunstable-options", "--list", "--format", "junit"}, all + "\n6 tests, 0 benchmarks\n"},
        {{"-Zunstable-options", "--list", "--shuffle-seed", "1"},
         all + "\n6 tests, 0 benchmarks\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ProcessResult result = run_unstable(c.arguments);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_code, 0);
    }
}

// The filter `graph` must leave three of the six tests, and the closing event must count those
// three, not the whole suite.
TEST(CommandLineEndToEnd, JsonListingWritesDiscoveryEvents) {
    const ProcessResult result =
        run_unstable({"-Z", "unstable-options", "--format=json", "--list", "graph"});
    // Spans depend on where the names stand in the suite's source; everything else is fixed.
    const std::string out = std::regex_replace(
        result.out,
        std::regex(
            R"("start_line": [0-9]+, "start_col": [0-9]+, "end_line": [0-9]+, "end_col": [0-9]+)"),
        "SPAN");
    std::string expected = "{ \"type\": \"suite\", \"event\": \"discovery\" }\n";
    // Positions of the tests the filter keeps, in listing order. Each is expected as ignored with
    // the same message and source path, so only the name varies between the events.
    for (const std::size_t i : {0u, 1u, 5u}) {
        expected +=
            "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"" + hardware_tests[i] +
            "\", \"ignore\": true, \"ignore_message\": \"requires exclusive access to a physical "
            "Q760\", \"source_path\": \"crates/qor-runtime/tests/hardware_e2e.cpp\", SPAN }\n";
    }
    expected +=
        "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 3, \"benchmarks\": 0, "
        "\"total\": 3, \"ignored\": 3 }\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
}

// The log has its own line form, `test name`, where standard output has `name: test`, and it gets
// no count. The deprecation warning goes to standard error and does not change the exit code of 0.
TEST(CommandLineEndToEnd, ListingWritesOneLogLinePerTest) {
    qor_test::TempDir directory;
    const std::string log = directory.file("list.log");
    const ProcessResult result =
        run_process(test_paths::hardware_e2e, {"--list", "--logfile", log});
    EXPECT_EQ(result.out, listing_lines(hardware_tests) + "\n6 tests, 0 benchmarks\n");
    EXPECT_EQ(result.err, deprecation_warning);
    EXPECT_EQ(result.exit_code, 0);
    std::string expected_log;
    for (const std::string& name : hardware_tests)
        expected_log += "test " + name + "\n";
    EXPECT_EQ(qor_test::read_file(log), expected_log);
}

// The log's parent directory does not exist, so creating the file fails with code 2, the system's
// "no such file" error. Standard output must stay empty, which means that the failure has to come
// before the first name is listed.
TEST(CommandLineEndToEnd, UncreatableLogFileEndsTheListingWithAnIoError) {
    qor_test::TempDir directory;
    const ProcessResult result = run_process(
        test_paths::hardware_e2e, {"--list", "--logfile", directory.file("missing/list.log")});
    EXPECT_EQ(result.out, "");
    // The error continues the warning's line, as the warning ends without a newline.
    EXPECT_EQ(result.err,
              std::string(deprecation_warning) +
                  "error: io error when listing tests: Os { code: 2, kind: NotFound, message: "
                  "\"No such file or directory\" }\n");
    EXPECT_EQ(result.exit_code, 101);
}

// A listing runs no tests, so a malformed thread count in the environment must not stop it. The
// option is stricter: `--test-threads 0` is refused even together with `--list`.
TEST(CommandLineEndToEnd, ListingIgnoresTheThreadCountSetting) {
    ProcessOptions options;
    options.environment["QOR_TEST_THREADS"] = "zero";
    const ProcessResult result = run_process(test_paths::hardware_e2e, {"--list", "-q"}, options);
    EXPECT_EQ(result.out, listing_lines(hardware_tests));
    EXPECT_EQ(result.exit_code, 0);
}

// These settings are checked even when the run only lists tests. The seed `x` is not a number,
// `500` is one number where a pair is needed, and the byte 0xff can never occur in UTF-8. All end
// with exit code 101, like a bad command line.
TEST(CommandLineEndToEnd, MalformedSettingsPanicBeforeAnythingIsWritten) {
    const struct {
        std::vector<std::string> arguments;
        std::map<std::string, std::optional<std::string>> environment;
        std::string message;
    } cases[] = {
        {{"-Zunstable-options", "--list"},
         {{"QOR_TEST_UNSTABLE", "1"}, {"QOR_TEST_SHUFFLE_SEED", "x"}},
         "QOR_TEST_SHUFFLE_SEED is `x`, should be a number."},
        {{"-Zunstable-options", "--report-time", "--list"},
         {{"QOR_TEST_UNSTABLE", "1"}, {"QOR_TEST_TIME_INTEGRATION", "500"}},
         "Duration variable QOR_TEST_TIME_INTEGRATION expected to have 2 numbers separated by "
         "comma, but got "
         "500"},
        {{"--list", "bad\xff"}, {}, "is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ProcessOptions options;
        // The case supplies all the settings for its run, so those that use `-Z` options must set
        // `QOR_TEST_UNSTABLE` themselves.
        options.environment = c.environment;
        const ProcessResult result = run_process(test_paths::hardware_e2e, c.arguments, options);
        EXPECT_EQ(result.out, "");
        // Searches for the message instead of comparing the whole text, since a panic may write
        // more around it, and the UTF-8 case gives only a fragment.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.exit_code, 101);
    }
}

}  // namespace
