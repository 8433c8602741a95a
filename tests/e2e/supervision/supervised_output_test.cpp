// What tests write to descriptors 1 and 2 themselves, in a supervised run
// (QOR_TEST_ISOLATION=process): the supervising process copies it from its
// child, and it lands where an unsupervised run puts it, byte for byte.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::ProcessResult;

using Environment = std::map<std::string, std::optional<std::string>>;

Environment isolation(const std::string& mode) {
    return {{"QOR_TEST_ISOLATION", mode},
            {"QOR_TEST_NOCAPTURE", std::nullopt},
            {"QOR_BACKTRACE", std::nullopt},
            {"QOR_TEST_UNSTABLE", "1"}};
}

// The run's duration is all that may differ between two runs. A search from
// the end, not qor_test::normalised: its regular expressions over the several
// MiB of the large case made it take 7 s instead of 1 s in the debug build.
std::string without_duration(std::string text) {
    for (const std::string head : {"; finished in ", "\"exec_time\": "}) {
        const std::size_t at = text.rfind(head);
        if (at == std::string::npos)
            continue;
        const std::size_t from = at + head.size();
        text.erase(from, text.find_first_not_of("0123456789.", from) - from);
    }
    return text;
}

struct Shape {
    const char* name;
    //! The suite's standard error goes where its standard output goes (`2>&1`).
    bool one_file;
    std::vector<std::string> arguments;
};

class SupervisedOwnOutput : public testing::TestWithParam<Shape> {};

ProcessResult run(const Shape& shape, const std::string& mode) {
    if (!shape.one_file)
        return qor_test::run_process(test_paths::misbehaving_suite, shape.arguments,
                                     {.environment = isolation(mode)});
    std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" 2>&1",
                                          test_paths::misbehaving_suite};
    arguments.insert(arguments.end(), shape.arguments.begin(), shape.arguments.end());
    return qor_test::run_process("/bin/sh", arguments, {.environment = isolation(mode)});
}

TEST_P(SupervisedOwnOutput, LandsAsInAnUnsupervisedRun) {
    const ProcessResult unsupervised = run(GetParam(), "thread");
    const ProcessResult supervised = run(GetParam(), "process");
    EXPECT_EQ(supervised.exit_code, unsupervised.exit_code) << supervised.err;
    EXPECT_EQ(without_duration(supervised.out), without_duration(unsupervised.out));
    EXPECT_EQ(supervised.err, unsupervised.err);
    EXPECT_NE(supervised.out.find("own output: "), std::string::npos) << supervised.out;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SupervisedOwnOutput,
    testing::Values(
        // Sharing a file, the two descriptors' writes keep their order.
        Shape{"alternating_in_one_file",
              true,
              {"--ignored", "--exact", "own_output_alternates_between_descriptors"}},
        Shape{"alternating_in_two_files",
              false,
              {"--ignored", "--exact", "own_output_alternates_between_descriptors"}},
        Shape{"large_between_reports",
              false,
              {"--ignored", "--exact", "--test-threads", "1",
               "own_output_alternates_between_descriptors", "own_output_is_large"}},
        Shape{"json_events",
              false,
              {"--ignored", "--exact", "--test-threads", "1", "-Z", "unstable-options", "--format",
               "json", "own_output_alternates_between_descriptors", "own_output_is_large"}}),
    [](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// What a test wrote before it ended the child comes before its failure.
TEST(SupervisedOwnOutputOfATestThatEndsTheChild, PrecedesItsFailure) {
    const ProcessResult result =
        run({"", true, {"--ignored", "--exact", "--test-threads", "1", "own_output_then_aborts"}},
            "process");
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_NE(result.out.find("test own_output_then_aborts ... own output: before the "
                              "abort\nFAILED\n"),
              std::string::npos)
        << result.out;
}

// A test that writes as it runs is seen as it runs, not when it ends: the
// test waits until its line has reached the run's output.
TEST(SupervisedOwnOutputWhileTheTestRuns, ReachesTheRunsOutput) {
    const qor_test::TempDir directory;
    const std::string seen = directory.file("seen");
    Environment environment = isolation("process");
    environment["QOR_SEEN_FILE"] = seen;
    qor_test::BackgroundProcess suite(
        test_paths::misbehaving_suite,
        {"--ignored", "--exact", "--test-threads", "1", "own_output_waits_to_be_seen"},
        {.environment = environment});
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool seen_in_time = false;
    while (!seen_in_time && std::chrono::steady_clock::now() < give_up) {
        seen_in_time =
            suite.output_so_far().find("own output: waiting to be seen\n") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen_in_time) << suite.output_so_far();
    // Made in any case: the test ends either way.
    const int made = ::open(seen.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_NE(made, -1);
    ::close(made);
    const ProcessResult result = suite.wait();
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("test own_output_waits_to_be_seen ... own output: waiting to be "
                              "seen\nok\n"),
              std::string::npos)
        << result.out;
}

// A deterministic run reports the same bytes supervised and not, in every
// format, on standard output and error, in the report file and in its exit
// status, apart from durations, the thread ids failure reports name and the
// addresses of objects, which differ from process to process.
TEST(SupervisedRunOutput, IsTheUnsupervisedOutputInEveryFormat) {
    const struct {
        const char* name;
        const char* suite;
        std::vector<std::string> arguments;
    } suites[] = {
        {"hardware suite", test_paths::hardware_e2e, {"--ignored"}},
        {"fixture suite", test_paths::fixture_suite, {}},
        {"GoogleTest-API suite", test_paths::gtest_compat_suite, {}},
    };
    const std::regex varying(
        R"re(finished in [0-9.]+s|"exec_time": [0-9.e-]+|time="[0-9.]*"|timestamp="[^"]*"|' \([0-9]+\) |0x[0-9a-f]+)re");
    const auto masked = [&varying](const std::string& text) {
        return std::regex_replace(text, varying, "<varies>");
    };
    for (const auto& s : suites) {
        for (const std::string format : {"pretty", "terse", "json", "junit"}) {
            SCOPED_TRACE(std::string(s.name) + ", " + format);
            qor_test::TempDir temp;
            std::map<std::string, ProcessResult> results;
            std::map<std::string, std::string> documents;
            for (const std::string mode : {"thread", "process"}) {
                Environment environment = isolation(mode);
                environment["XML_OUTPUT_FILE"] = temp.file(mode + ".xml");
                std::vector<std::string> arguments = s.arguments;
                arguments.insert(arguments.end(), {"--test-threads", "1", "-Z", "unstable-options",
                                                   "--format", format});
                results[mode] =
                    qor_test::run_process(s.suite, arguments, {.environment = environment});
                documents[mode] = qor_test::read_file(temp.file(mode + ".xml"));
            }
            const ProcessResult& alone = results["thread"];
            const ProcessResult& supervised = results["process"];
            EXPECT_EQ(supervised.exit_code, alone.exit_code);
            EXPECT_EQ(supervised.signal, alone.signal);
            EXPECT_EQ(masked(supervised.out), masked(alone.out));
            EXPECT_EQ(masked(supervised.err), masked(alone.err));
            EXPECT_FALSE(documents["thread"].empty());
            EXPECT_EQ(masked(documents["process"]), masked(documents["thread"]));
        }
    }
}

// The report file of a supervised run is the unsupervised one: failure
// messages and output included, and each test's measured time, which
// differs from run to run as the thread ids in panic messages do.
TEST(SupervisedReportFile, IsTheUnsupervisedDocumentWithMeasuredTimes) {
    qor_test::TempDir temp;
    std::map<std::string, std::string> documents;
    for (const std::string mode : {"thread", "process"}) {
        Environment environment = isolation(mode);
        environment["XML_OUTPUT_FILE"] = temp.file(mode + ".xml");
        const ProcessResult result = qor_test::run_process(
            test_paths::fixture_suite, {"--test-threads", "1"}, {.environment = environment});
        EXPECT_EQ(result.exit_code, 101) << result.err;
        documents[mode] = qor_test::read_file(temp.file(mode + ".xml"));
    }
    const std::regex measured(R"(time="[0-9.]*"|timestamp="[^"]*"|\(([0-9]+)\) panicked)");
    EXPECT_EQ(std::regex_replace(documents["process"], measured, "<measured>"),
              std::regex_replace(documents["thread"], measured, "<measured>"));
    EXPECT_NE(documents["process"].find("<failure message=\""), std::string::npos);
    const std::regex nonzero_time(R"(<testcase [^>]*time="0\.[0-9]*[1-9])");
    EXPECT_TRUE(std::regex_search(documents["process"], nonzero_time)) << documents["process"];
}

}  // namespace
