// Death checks in a test process: the passing forms pass beside another test
// at two threads, and each failing form says how the child ended and what it
// wrote to standard error.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::ProcessResult;

// A statement that calls exit() in the forked child would, under
// AddressSanitizer, run its leak check there, which counts the other threads'
// memory of the parent as leaked and changes the exit status.
std::string without_leak_check() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return std::string(options != nullptr ? options : "") + ":detect_leaks=0";
}

ProcessResult run_suite(const std::vector<std::string>& arguments) {
    return qor_test::run_process(test_paths::misbehaving_suite, arguments,
                                 {.environment = {{"QOR_BACKTRACE", std::nullopt},
                                                  {"QOR_TEST_NOCAPTURE", std::nullopt},
                                                  {"QOR_TEST_ISOLATION", std::nullopt},
                                                  {"ASAN_OPTIONS", without_leak_check()}}});
}

TEST(DeathCheck, EveryPassingFormPassesInAMultiThreadedRun) {
    const ProcessResult result = run_suite(
        {"--ignored", "--exact", "--test-threads", "2", "death_checks_pass", "ender_good_first"});
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("test death_checks_pass ... ok\n"), std::string::npos) << result.out;
}

struct FailingForm {
    std::string test;
    //! Lines of the failure, in order.
    std::vector<std::string> lines;
};

class DeathCheckFails : public testing::TestWithParam<FailingForm> {};

TEST_P(DeathCheckFails, SayingHowTheChildEndedAndWhatItWrote) {
    const ProcessResult result = run_suite({"--ignored", "--exact", GetParam().test});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_NE(result.out.find("test " + GetParam().test + " ... FAILED\n"), std::string::npos)
        << result.out;
    std::size_t at = 0;
    for (const std::string& line : GetParam().lines) {
        const std::size_t found = result.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << result.out;
        if (found != std::string::npos)
            at = found + line.size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DeathCheckFails,
    testing::Values(
        FailingForm{"death_check_statement_returns",
                    {"check `do_nothing()` exits with status 0 failed\n",
                     "  expected: exited with status 0\n",
                     "    actual: the statement returned: it did not end the process\n",
                     "    stderr: (empty)\n"}},
        FailingForm{"death_check_wrong_status",
                    {"check `report_and_exit(4)` exits with status 3 failed: tile 9\n",
                     "  expected: exited with status 3\n", "    actual: exited with status 4\n",
                     "    stderr:\nmisbehaving: leaving early\n"}},
        FailingForm{"death_check_wrong_signal",
                    {"check `std::abort()` is killed by signal SIGSEGV failed\n",
                     "  expected: killed by signal 11 (SIGSEGV)\n",
                     "    actual: killed by signal 6 (SIGABRT)\n"}},
        FailingForm{"death_check_expect_forms_go_on",
                    {"check `report_and_abort()` dies with \"other text\" failed\n",
                     "  expected: the process ends with \"other text\" on standard error\n",
                     "    actual: killed by signal 6 (SIGABRT)\n",
                     "    stderr:\nmisbehaving: card fault 7\n",
                     "check `std::exit(1)` exits with status 2 failed\n",
                     "    actual: exited with status 1\n"}}),
    [](const testing::TestParamInfo<FailingForm>& info) { return info.param.test; });

}  // namespace
