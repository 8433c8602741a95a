// The real executables under faults from outside: unwritable log files,
// runners ended by signals or never ending, no threads left to start, and
// tests that overflow their stack, panic while unwinding or throw something
// that is not a std::exception. Each run must end with its message and status,
// never with a crash of the harness or a hang.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qor_test;

constexpr const char* host_test = "generated_host_exchange_graph_runs_end_to_end";

ProcessResult run_fixture(const std::string& exact_name) {
    return qor_test::run_in_clean_environment(
        test_paths::fixture_suite, {"--ignored", "--test-threads", "1", "--exact", exact_name});
}

// --- log files ------------------------------------------------------------

struct LogPathCase {
    const char* label;
    std::string path;
    std::string error;
};

TEST(FaultLogFile, UnusableLogPathEndsTheRunWithTheIoError) {
    qor_test::TempDir temp;
    const LogPathCase cases[] = {
        {"a directory", temp.path(),
         "Os { code: 21, kind: IsADirectory, message: \"Is a directory\" }"},
        {"a full device", "/dev/full",
         "Os { code: 28, kind: StorageFull, message: \"No space left on device\" }"},
    };
    for (const LogPathCase& c : cases) {
        SCOPED_TRACE(c.label);
        const ProcessResult result = run_process(test_paths::hardware_e2e, {"--logfile", c.path});
        EXPECT_EQ(result.exit_code, 101);
        EXPECT_EQ(result.signal, 0);
        EXPECT_TRUE(result.err.ends_with("error: io error when running tests: " + c.error + "\n"))
            << result.err;
    }
}

// --- runners ended by signals ------------------------------------------------

struct SignalCase {
    int number;
    const char* name;
};

TEST(FaultRunnerSignal, EachCommonSignalFailsTheTestWithItsName) {
    const SignalCase cases[] = {
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGUSR1, "SIGUSR1"},
        {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"}, {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"},
        {SIGTERM, "SIGTERM"},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions options;
        options.environment["QOR_SIM_SIGNAL"] = std::to_string(c.number);
        const ProcessResult result =
            run_process(test_paths::hardware_e2e,
                        {"--ignored", "--test-threads", "1", "--exact", host_test}, options);
        EXPECT_EQ(result.exit_code, 101) << result.err;
        EXPECT_EQ(result.signal, 0);
        // A signal that dumps core may say so after the name.
        const std::regex message(
            "\nQ760 host test runner failed with signal: " + std::to_string(c.number) + " \\(" +
            c.name + "\\)( \\(core dumped\\))?\n");
        EXPECT_TRUE(std::regex_search(result.out, message)) << result.out;
        EXPECT_NE(result.out.find("test " + std::string(host_test) + " ... "), std::string::npos);
        EXPECT_NE(result.out.find("\ntest result: FAILED. 0 passed; 1 failed;"), std::string::npos)
            << result.out;
    }
}

// --- a runner that never ends --------------------------------------------------

// The suite copy that starts its runners from test_paths::fault_runner_dir, filled
// with the simulated runners except for one that never exits.
class HungRunner : public testing::Test {
  protected:
    void SetUp() override {
        fs::remove_all(test_paths::fault_runner_dir);
        fs::create_directories(test_paths::fault_runner_dir);
        for (const char* runner : {test_paths::sim_host, test_paths::sim_randomized}) {
            fs::copy_file(runner,
                          fs::path(test_paths::fault_runner_dir) / fs::path(runner).filename());
        }
        const fs::path hung = fs::path(test_paths::fault_runner_dir) / "qor-hardware-e2e";
        // It sleeps long enough to outlive any check; the test ends its process group.
        std::ofstream(hung) << "#!/bin/sh\nexec sleep 3600\n";
        fs::permissions(hung, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override { fs::remove_all(test_paths::fault_runner_dir); }
};

// The hung runner holds the card, so the others wait for it: the time limit
// ends it, its test fails, and the others then run.
TEST_F(HungRunner, TheTimeLimitEndsItAndTheOthersRun) {
    const std::vector<std::string> finishing = {
        "generated_host_exchange_graph_runs_end_to_end",
        "generated_multi_epoch_host_exchange_runs_end_to_end",
        "generated_remote_tile_d2h_runs_end_to_end",
        "generated_remote_tile_h2d_and_d2h_run_end_to_end",
        "randomized_exchange_graphs_run_end_to_end",
    };
    const std::string hung = "generated_compute_exchange_graph_runs_end_to_end";
    ProcessOptions options;
    options.environment["QOR_RUNNER_TIMEOUT"] = "1";
    const ProcessResult result = run_process(test_paths::hardware_e2e_fault_runners,
                                             {"--ignored", "--test-threads", "6"}, options);

    EXPECT_EQ(result.exit_code, 101) << result.out;
    EXPECT_TRUE(result.out.starts_with("\nrunning 6 tests\n")) << result.out;
    for (const std::string& name : finishing) {
        EXPECT_NE(result.out.find("test " + name + " ... ok\n"), std::string::npos)
            << name << " in:\n"
            << result.out;
    }
    EXPECT_NE(result.out.find("test " + hung + " ... FAILED\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(captured_output_header(hung) + "timed out after 1 s\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("launch single-threaded Q760 test runner: signal: 15 (SIGTERM)\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("test result: FAILED. 5 passed; 1 failed;"), std::string::npos)
        << result.out;
}

// --- fixture tests that fail the hard way ------------------------------------

TEST(FaultTestBody, StackOverflowReportsTheThreadAndAborts) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer ends a stack overflow with its own fault handling";
#endif
    const ProcessResult result = run_fixture("fault_overflows_its_stack");
    EXPECT_EQ(result.signal, SIGABRT);
    EXPECT_EQ(result.out, "\nrunning 1 test\ntest fault_overflows_its_stack ... ");
    EXPECT_EQ(normalised(result.err, hide_places),
              "\nthread 'fault_overflows_its_stack' (<tid>) has overflowed its stack\n"
              "fatal runtime error: stack overflow, aborting\n");
}

TEST(FaultTestBody, PanicInADestructorWhileUnwindingAborts) {
    const ProcessResult result = run_fixture("fault_panics_while_unwinding");
    EXPECT_EQ(result.signal, SIGABRT);
    // The test's captured output, both reports included, is written out before the abort.
    const std::string out = normalised(result.out, hide_places);
    const std::string site =
        "thread 'fault_panics_while_unwinding' (<tid>) panicked at "
        "tests/fixture_suite/fault_injection.cpp:<line>:<col>:\n";
    const std::size_t first = out.find(site + "fault fixture: first panic\n");
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find(site + "fault fixture: destructor panicked\n", first), std::string::npos)
        << out;
    EXPECT_EQ(out.find("test result:"), std::string::npos) << out;
    EXPECT_EQ(normalised(result.err, hide_places),
              "\nthread 'fault_panics_while_unwinding' (<tid>) panicked at "
              "harness/panic/panic.cpp:<line>:<col>:\n"
              "panic in a destructor during cleanup\n"
              "thread caused non-unwinding panic. aborting.\n");
}

TEST(FaultTestBody, NonStandardExceptionFailsTheTestNamingItsType) {
    const ProcessResult result = run_fixture("fault_throws_a_non_standard_exception");
    EXPECT_EQ(result.exit_code, 101) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("test fault_throws_a_non_standard_exception ... FAILED\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\nuncaught exception of type `fault_fixture::DeviceFault`\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\ntest result: FAILED. 0 passed; 1 failed;"), std::string::npos)
        << result.out;
}

// --- no thread left to start -----------------------------------------------------

// With the process limit of its user reached, the suite cannot start a test
// thread: the test runs on the main thread instead. As root the limit does not
// apply, so the suite runs as nobody, from a copy nobody may execute.
TEST(FaultThreadLimit, TestRunsOnTheMainThreadWhenNoThreadCanStart) {
    qor_test::TempDir temp;
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    const std::string suite = temp.file("fixture_suite");
    fs::copy_file(test_paths::fixture_suite, suite);

    std::vector<std::string> command;
    if (::geteuid() == 0)
        command = {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/prlimit"};
    const std::vector<std::string> suite_command = {"--nproc=1",
                                                    suite,
                                                    "--ignored",
                                                    "--test-threads",
                                                    "2",
                                                    "--exact",
                                                    "fault_panics_on_its_thread"};
    command.insert(command.end(), suite_command.begin(), suite_command.end());
    const std::string launcher = ::geteuid() == 0 ? "/usr/bin/setpriv" : "/usr/bin/prlimit";

    ProcessOptions options;
    options.working_directory = temp.path();
    options.environment["QOR_BACKTRACE"] = std::nullopt;
    const ProcessResult result = run_process(launcher, command, options);
    EXPECT_EQ(result.exit_code, 101) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(
        normalised(result.out, hide_places)
            .find("\nthread 'main' (<tid>) panicked at tests/fixture_suite/fault_injection.cpp:"
                  "<line>:<col>:\nfault fixture: panicked here\n"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\ntest result: FAILED. 0 passed; 1 failed;"), std::string::npos)
        << result.out;
}

}  // namespace
