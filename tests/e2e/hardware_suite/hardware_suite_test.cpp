// The hardware suite against the simulated runners: which runner starts with
// which settings, and how each way a runner can end is reported.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "hardware_names.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::ProcessOptions;
using qor_test::ProcessResult;
using qor_test::run_process;

constexpr const char* ignore_reason = qor_test::hardware_ignore_reason;

// Position in this list is part of the contract: the tables below pick tests by index 0 to 5, and
// the last check of the source-span test compares the listing with it in order. Reordering the
// names means changing those tables too.
const std::vector<std::string>& hardware_tests = qor_test::hardware_test_names;

// Runs one hardware test serially, with the simulator steered by `environment`.
ProcessResult run_one(const std::string& name, ProcessOptions options = {},
                      const char* suite = test_paths::hardware_e2e) {
    // Every hardware test is ignored by default, so "--ignored" is what makes the named one run.
    // "--exact" keeps a name from also selecting longer names that contain it. With one thread,
    // the runner's own output falls between the test's name and its result, which the patterns
    // below depend on.
    return run_process(suite, {"--ignored", "--test-threads", "1", "--exact", name}, options);
}

// GoogleTest builds a new fixture object for each test, so launch logs are not shared between
// tests, though a test that starts the suite several times keeps using one log.
class HardwareSuite : public ::testing::Test {
  protected:
    qor_test::TempDir temp;
    // Must stay below `temp`: members are initialised in declaration order, and this initialiser
    // calls into it.
    std::string log_path = temp.file("launches.log");

    // Builds the options that make the simulated runners record their launches. The log variable
    // is set after `extra` is moved in, so a caller's own value for it would be overwritten.
    ProcessOptions logging(std::map<std::string, std::optional<std::string>> extra = {}) {
        ProcessOptions options;
        options.environment = std::move(extra);
        options.environment["QOR_SIM_LOG"] = log_path;
        return options;
    }
    std::string launches() const { return qor_test::read_file(log_path); }
};

TEST_F(HardwareSuite, PlainRunReportsAllSixIgnoredAndStartsNothing) {
    // Without "--ignored" all six tests are reported but not run. The whole report is compared
    // rather than fragments of it, so a change in order or spacing fails as well; the elapsed time
    // varies, hence the normalised text.
    const ProcessResult result = run_process(test_paths::hardware_e2e, {}, logging());
    std::string expected = "\nrunning 6 tests\n";
    for (const std::string& name : hardware_tests) {
        expected += "test " + name + " ... ignored, " + ignore_reason + "\n";
    }
    expected +=
        "\ntest result: ok. 0 passed; 0 failed; 6 ignored; 0 measured; 0 filtered out; "
        "finished in <seconds>s\n\n";
    EXPECT_EQ(qor_test::normalised(result.out), expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
    // The report alone would not show that no runner was started; the empty log does.
    EXPECT_EQ(launches(), "");
}

TEST_F(HardwareSuite, EachTestStartsItsRunnerWithItsSettings) {
    // Each expected log holds one line per launch: runner name, argument count, SIGPIPE
    // disposition, then the variables in alphabetical order. The last case has three lines because
    // that test starts its runner once per seed.
    const struct {
        std::string test;
        std::string launches;
    } cases[] = {
        {hardware_tests[0], "qor-hardware-e2e argc=1 sigpipe=default\n"},
        {hardware_tests[1], "qor-host-e2e argc=1 sigpipe=default\n"},
        {hardware_tests[2],
         "qor-host-e2e argc=1 sigpipe=default QOR_HOST_TEST_BYTES=2048 QOR_HOST_TEST_EXCHANGE=1\n"},
        {hardware_tests[3],
         "qor-host-e2e argc=1 sigpipe=default QOR_HOST_TEST_BYTES=8192 QOR_HOST_TEST_REMOTE_D2H=1 "
         "QOR_HOST_TEST_TILE=1471\n"},
        {hardware_tests[4],
         "qor-host-e2e argc=1 sigpipe=default QOR_HOST_TEST_BYTES=8192 QOR_HOST_TEST_TILE=1471\n"},
        {hardware_tests[5],
         "qor-randomized-e2e argc=1 sigpipe=default QOR_RANDOM_SEED=0x514f522d53544143\n"
         "qor-randomized-e2e argc=1 sigpipe=default QOR_RANDOM_SEED=0x6a09e667f3bcc909\n"
         "qor-randomized-e2e argc=1 sigpipe=default QOR_RANDOM_SEED=0xbb67ae8584caa73b\n"},
    };
    for (const auto& c : cases) {
        // Launches accumulate in the log, as the three lines of the seed sweep show, so lines from
        // the previous case would otherwise be counted in this one.
        std::remove(log_path.c_str());
        const ProcessResult result = run_one(c.test, logging());
        SCOPED_TRACE(c.test);
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        EXPECT_EQ(launches(), c.launches);
        // The runner's own line reaches standard output between the test's name and its result.
        EXPECT_TRUE(std::regex_search(
            result.out,
            std::regex("test " + c.test + " \\.\\.\\. (qor-[a-z0-9-]+: [^\n]+\n)+ok\n")))
            << result.out;
        // One selected test plus five filtered out accounts for all six, so the exact name matched
        // a single test.
        EXPECT_NE(
            result.out.find(
                "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 5 filtered out;"),
            std::string::npos);
    }
}

TEST_F(HardwareSuite, SettingsReplaceSameNamedVariablesAndOthersPassThrough) {
    // The same environment is used for three tests with different settings of their own. Test 4
    // replaces the tile 9 with 1471 and the bytes 1 with 8192 and leaves the rest; test 1 has no
    // settings, so all four values arrive unchanged; test 5 replaces just the seed.
    const auto environment = logging({{"QOR_HOST_TEST_TILE", "9"},
                                      {"QOR_HOST_TEST_BYTES", "1"},
                                      {"QOR_HOST_TEST_EXTRA", "7"},
                                      {"QOR_RANDOM_SEED", "0x1"}});
    EXPECT_EQ(run_one(hardware_tests[4], environment).exit_code, 0);
    EXPECT_EQ(launches(),
              "qor-host-e2e argc=1 sigpipe=default QOR_HOST_TEST_BYTES=8192 QOR_HOST_TEST_EXTRA=7 "
              "QOR_HOST_TEST_TILE=1471 QOR_RANDOM_SEED=0x1\n");
    std::remove(log_path.c_str());
    EXPECT_EQ(run_one(hardware_tests[1], environment).exit_code, 0);
    EXPECT_EQ(launches(),
              "qor-host-e2e argc=1 sigpipe=default QOR_HOST_TEST_BYTES=1 QOR_HOST_TEST_EXTRA=7 "
              "QOR_HOST_TEST_TILE=9 QOR_RANDOM_SEED=0x1\n");
    std::remove(log_path.c_str());
    EXPECT_EQ(run_one(hardware_tests[5], environment).exit_code, 0);
    // The seed ends its log line, so the newline makes this a match on the complete value 0x1. The
    // next check finds the first real seed, which rules out an empty log as the reason for the
    // absence.
    EXPECT_EQ(launches().find("QOR_RANDOM_SEED=0x1\n"), std::string::npos);
    EXPECT_NE(launches().find("QOR_RANDOM_SEED=0x514f522d53544143"), std::string::npos);
}

// The failure section of a serial run of one failing test carries its panic message.
void expect_failure(const ProcessResult& result, const std::string& test,
                    const std::string& message) {
    // 101 is the exit code of a Rust test harness when tests fail, and the suite follows that
    // convention.
    EXPECT_EQ(result.exit_code, 101) << result.out << result.err;
    // The runner's lines are optional here, unlike in the passing pattern: a runner that cannot be
    // launched prints nothing, while a sweep may print lines for seeds that passed before the
    // failing one.
    EXPECT_TRUE(std::regex_search(
        result.out, std::regex("test " + test + " \\.\\.\\. (qor-[a-z0-9-]+: [^\n]+\n)*FAILED\n")))
        << result.out;
    EXPECT_NE(result.out.find("\nfailures:\n" + qor_test::captured_output_header(test)),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(") panicked at "), std::string::npos) << result.out;
    // The surrounding newlines make the message fill its whole line. Without the last one, an
    // expected "exit status: 2" would also accept "exit status: 255".
    EXPECT_NE(result.out.find(":\n" + message + "\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nfailures:\n    " + test +
                              "\n\ntest result: FAILED. 0 passed; 1 failed;"),
              std::string::npos)
        << result.out;
}

TEST_F(HardwareSuite, RunnerExitCodesAndSignalsFailWithTheTestsMessage) {
    // An exit code and a fatal signal must be worded differently, and each test has its own
    // message prefix. In the last row the forced exit code 2 applies from the first launch, so the
    // message names the first seed.
    const struct {
        std::size_t test;
        const char* knob;
        const char* value;
        std::string message;
    } cases[] = {
        {0, "QOR_SIM_EXIT", "3", "Q760 test runner failed with exit status: 3"},
        {1, "QOR_SIM_EXIT", "1", "Q760 host test runner failed with exit status: 1"},
        {2, "QOR_SIM_SIGNAL", "9",
         "Q760 multi-epoch host exchange test runner failed with signal: 9 (SIGKILL)"},
        {3, "QOR_SIM_EXIT", "255", "Q760 remote D2H test runner failed with exit status: 255"},
        {4, "QOR_SIM_SIGNAL", "15",
         "Q760 remote H2D/D2H test runner failed with signal: 15 (SIGTERM)"},
        {5, "QOR_SIM_EXIT", "2",
         "Q760 randomized exchange test failed for seed 0x514f522d53544143 with exit status: 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hardware_tests[c.test]);
        expect_failure(run_one(hardware_tests[c.test], logging({{c.knob, c.value}})),
                       hardware_tests[c.test], c.message);
    }
}

TEST_F(HardwareSuite, SweepStopsAtTheFirstFailingSeed) {
    // The second and third seeds are set to fail and the first passes. The message must name the
    // second, and the log must end there, with no launch for the third.
    const ProcessResult result =
        run_one(hardware_tests[5],
                logging({{"QOR_SIM_FAIL_SEEDS", "0x6a09e667f3bcc909,0xbb67ae8584caa73b"}}));
    expect_failure(
        result, hardware_tests[5],
        "Q760 randomized exchange test failed for seed 0x6a09e667f3bcc909 with exit status: 1");
    EXPECT_EQ(launches(),
              "qor-randomized-e2e argc=1 sigpipe=default QOR_RANDOM_SEED=0x514f522d53544143\n"
              "qor-randomized-e2e argc=1 sigpipe=default QOR_RANDOM_SEED=0x6a09e667f3bcc909\n");
}

TEST(HardwareSuiteLaunch, MissingOrNonExecutableRunnerFailsWithTheLaunchMessage) {
    // The directory is a fixed path rather than a temporary one, so a runner left by an
    // interrupted run could turn the expected launch failure into a start.
    std::filesystem::remove_all(test_paths::alt_runner_dir);
    std::filesystem::create_directories(test_paths::alt_runner_dir);
    expect_failure(
        run_one(hardware_tests[1], {}, test_paths::hardware_e2e_alt_runners), hardware_tests[1],
        "launch Q760 host exchange test runner: Os { code: 2, kind: NotFound, message: \"No "
        "such file or directory\" }");
    // Missing on the first seed: the sweep does not try the others.
    expect_failure(
        run_one(hardware_tests[5], {}, test_paths::hardware_e2e_alt_runners), hardware_tests[5],
        "launch randomized Q760 exchange test runner: Os { code: 2, kind: NotFound, message: "
        "\"No such file or directory\" }");

    const std::string runner = std::string(test_paths::alt_runner_dir) + "/qor-hardware-e2e";
    std::filesystem::copy_file(test_paths::sim_hardware, runner);
    // The file now exists but has no execute bit, which changes the launch error from code 2, not
    // found, to code 13, permission denied. The copy alone could keep the original's execute
    // permission and start normally.
    ASSERT_EQ(::chmod(runner.c_str(), 0644), 0);
    expect_failure(
        run_one(hardware_tests[0], {}, test_paths::hardware_e2e_alt_runners), hardware_tests[0],
        "launch single-threaded Q760 test runner: Os { code: 13, kind: PermissionDenied, "
        "message: \"Permission denied\" }");
    std::filesystem::remove_all(test_paths::alt_runner_dir);
}

TEST(HardwareSuiteTable, SpansCoverEachTestNameInTheSource) {
    ProcessOptions options;
    options.environment["QOR_TEST_UNSTABLE"] = "";
    const ProcessResult result =
        run_process(test_paths::hardware_e2e,
                    {"--list", "-Z", "unstable-options", "--format", "json"}, options);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::vector<std::string> source_lines;
    {
        // If the source cannot be opened, the list stays empty and the line bound in the loop
        // stops the test at the first event.
        std::ifstream source(std::string(test_paths::source_dir) +
                             "/crates/qor-runtime/tests/hardware_e2e.cpp");
        for (std::string line; std::getline(source, line);)
            source_lines.push_back(line);
    }
    // The groups capture name, start line, start column, end line and end column. The ignore
    // message and path are fixed text, so an event that differs in either is not matched and its
    // name is missing from the final comparison.
    const std::regex event(
        "\\{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"([a-z0-9_]+)\", "
        "\"ignore\": true, "
        "\"ignore_message\": \"requires exclusive access to a physical Q760\", \"source_path\": "
        "\"crates/qor-runtime/tests/hardware_e2e.cpp\", \"start_line\": ([0-9]+), \"start_col\": "
        "([0-9]+), "
        "\"end_line\": ([0-9]+), \"end_col\": ([0-9]+) \\}\n");
    std::vector<std::string> listed;
    for (auto it = std::sregex_iterator(result.out.begin(), result.out.end(), event);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const std::size_t line = std::stoul((*it)[2]);
        const std::size_t start = std::stoul((*it)[3]);
        const std::size_t end = std::stoul((*it)[5]);
        listed.push_back(name);
        // The span must begin and end on one line, because the text check below reads a single
        // source line.
        EXPECT_EQ((*it)[4], (*it)[2]);
        ASSERT_LE(line, source_lines.size());
        // Columns count from 1. A zero would wrap around in the unsigned subtraction below and
        // make `substr` throw.
        ASSERT_GE(start, 1U);
        // The end column is exclusive: a name spanning columns 5 to 9 is read as `substr(4, 4)`,
        // the characters in columns 5 to 8.
        EXPECT_EQ(source_lines[line - 1].substr(start - 1, end - start), name);
    }
    // Also catches missing, extra or reordered events, which the checks inside the loop cannot
    // see.
    EXPECT_EQ(listed, hardware_tests);
}

}  // namespace

namespace {

// Closed standard descriptors are reopened on /dev/null before anything runs,
// so the report is written (to the null device) instead of failing, and a
// runner started with them closed still finds its descriptors.
TEST_F(HardwareSuite, ClosedStandardDescriptorsAreReopenedOnTheNullDevice) {
    ProcessOptions options = logging();
    // Standard error stays open in this first run, so a complaint about the other two descriptors
    // would still be visible.
    options.closed_descriptors = {0, 1};
    const ProcessResult plain = run_process(test_paths::hardware_e2e, {}, options);
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(plain.err, "");

    // With all three closed nothing printed can be examined. The exit code and the launch log,
    // which is a file of its own, are the remaining evidence.
    options.closed_descriptors = {0, 1, 2};
    const ProcessResult run = run_process(
        test_paths::hardware_e2e, {"--ignored", "--test-threads", "1", hardware_tests[1]}, options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(launches(), "qor-host-e2e argc=1 sigpipe=default\n");
}

}  // namespace
