// Capture seen from outside: captured text shows only in the report, direct writes at once.
#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::contains;
using qor_test::ProcessResult;

ProcessResult run_fixture(std::vector<std::string> extra_arguments) {
    std::vector<std::string> arguments = {"run_prints_", "--test-threads", "1"};
    arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
    return qor_test::run_in_clean_environment(test_paths::fixture_suite, arguments);
}

TEST(RunCapture, CapturedTextShowsOnlyInTheFailureReport) {
    const ProcessResult result = run_fixture({});
    EXPECT_EQ(result.exit_code, 101);
    const std::string& out = result.out;
    for (const char* captured :
         {"run fixture: println\n", "run fixture: cout\n", "run fixture: cerr\n",
          "run fixture: from a thread\n", "run fixture: failed after printing\n"}) {
        EXPECT_TRUE(contains(out, captured)) << captured << "\n" << out;
        EXPECT_FALSE(contains(result.err, captured)) << captured << "\n" << result.err;
    }
    // Printed while the test ran, before any report of captured output.
    EXPECT_LT(out.find("run fixture: direct write\n"), out.find("run fixture: println\n")) << out;
    // Output of passing tests is not shown without --show-output.
    EXPECT_FALSE(contains(out, "run fixture: passing output")) << out;
    // Captured stdout and stderr text keep their print order.
    EXPECT_LT(out.find("run fixture: println\n"), out.find("run fixture: cerr\n")) << out;
    EXPECT_LT(out.find("run fixture: cerr\n"), out.find("run fixture: from a thread\n")) << out;
}

TEST(RunCapture, NoCaptureLetsEveryPrintThrough) {
    const ProcessResult result = run_fixture({"--no-capture"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_TRUE(contains(result.out, "run fixture: println\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "run fixture: passing output\n")) << result.out;
    EXPECT_TRUE(contains(result.err, "run fixture: cerr\n")) << result.err;
    EXPECT_TRUE(contains(result.err, "run fixture: from a thread\n")) << result.err;
    EXPECT_TRUE(contains(result.err, "thread 'run_prints_then_fails' (")) << result.err;
}

}  // namespace
