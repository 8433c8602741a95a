// Capture seen from outside: captured text shows only in the report, direct
// writes at once; and what a run does when captured output meets the limits
// of memory.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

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

// --- captured output and the memory the process may use --------------------

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(RunCapture, ManyTestsPrintingAtOnceUnderAnAddressSpaceLimitAllReport) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit allows";
#endif
    // 200 tests of 100 KB each at 32 threads, in 600,000 KiB: a capture must
    // not take much more address space than it holds. Several runs, as the
    // threads meet differently in each.
    for (int run = 0; run < 3; ++run) {
        const ProcessResult result = qor_test::run_with_address_space_limit(
            test_paths::capture_load_suite, {"--test-threads", "32"}, 600'000);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(occurrences(result.out, " ... ok\n"), 200u) << result.out;
        EXPECT_TRUE(contains(result.out, "\ntest result: ok. 200 passed; 0 failed;")) << result.out;
    }
}

TEST(RunCapture, OutputThatCannotBeKeptFailsItsTestWithTheReasonAndTheRunGoesOn) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "the thread sanitizer maps memory of its own beside each new mapping, "
                    "which the fixture's limit on the address space may refuse";
#endif
    // The test prints a line, then 64 MiB in a process limited to 16 MiB
    // more address space than it uses, then (the limit lifted) one more line.
    const std::string before = "misbehaving: before the limit\n";
    const std::size_t printed = before.size() + (std::size_t{64} << 20) +
                                std::string("misbehaving: after the limit\n").size();
    const std::string test = "capture_outgrows_the_address_space";
    const ProcessResult result = qor_test::run_in_clean_environment(
        test_paths::misbehaving_suite, {"--ignored", "--exact", test, test + "_then_another_prints",
                                        "--test-threads", "1", "--show-output"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(contains(result.out, "test " + test + " ... FAILED\n")) << result.err;
    EXPECT_TRUE(contains(result.out, "test " + test + "_then_another_prints ... ok\n"));
    EXPECT_TRUE(contains(result.out, "---- " + test +
                                         "_then_another_prints stdout ----\nmisbehaving: printed "
                                         "by the next test\n"));
    EXPECT_FALSE(contains(result.out, "misbehaving: after the limit"));

    // What was kept is a beginning of what was printed, and the note says
    // how much that is and how much was dropped.
    const std::string block = "---- " + test + " stdout ----\n" + before;
    const std::size_t kept_start = result.out.find(block);
    ASSERT_NE(kept_start, std::string::npos);
    const std::size_t xs_start = kept_start + block.size();
    const std::size_t xs_end = result.out.find_first_not_of('x', xs_start);
    ASSERT_NE(xs_end, std::string::npos);
    std::smatch note;
    const std::string rest = result.out.substr(xs_end, 200);
    ASSERT_TRUE(std::regex_search(rest, note,
                                  std::regex("^note: the captured output could not be kept past "
                                             "([0-9]+) bytes: no memory for the ([0-9]+) bytes "
                                             "printed after them\n")))
        << rest;
    const std::size_t kept = std::stoull(note[1]);
    const std::size_t dropped = std::stoull(note[2]);
    EXPECT_EQ(kept, before.size() + (xs_end - xs_start));
    EXPECT_GT(kept, before.size());
    EXPECT_EQ(kept + dropped, printed);
}

}  // namespace
