// The real executables in surroundings that misbehave: a slow reader behind
// non-blocking pipes, fault signals that some process sends, process tools
// that look for the suite by name, the smallest test stacks and sizes no
// thread can get, and the harness's file paths through planted symlinks and
// to FIFOs and devices.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "hardware_names.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"
#include "without_core_files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qor_test;

// The end of a long text, enough to show why a run failed.
std::string tail_of(const std::string& text) {
    return text.substr(text.size() > 300 ? text.size() - 300 : 0);
}

ProcessOptions quiet_environment() {
    return qor_test::clean_environment({.environment = {{"QOR_TEST_STACK_SIZE", std::nullopt}}});
}

ProcessResult run_fixture_test(const std::string& name, std::vector<std::string> extra = {},
                               ProcessOptions options = quiet_environment()) {
    std::vector<std::string> arguments = {"--ignored", "--test-threads", "1", "--exact", name};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run_process(test_paths::surroundings_suite, arguments, options);
}

// --- a non-blocking standard output with a slow reader ----------------------------

// The lines the fixture test prints to each stream, as they must arrive.
std::string numbered_lines(const std::string& stream, int dash_count) {
    std::string lines;
    for (int line = 0; line < 2000; ++line) {
        const std::string number = std::to_string(line);
        lines += stream + " line " + std::string(5 - number.size(), ' ') + number + " " +
                 std::string(static_cast<std::size_t>(dash_count - 1), '-') + "|\n";
    }
    return lines;
}

struct OutputModeCase {
    const char* label;
    std::vector<std::string> arguments;
};

// Each run writes about 120,000 bytes to a stream, almost twice what a pipe
// holds. It must end exactly as the same run behind ordinary pipes does.
TEST(NonBlockingOutput, SlowReaderGetsEveryByteAndTheStatus) {
    const std::string printed_out = numbered_lines("standard output", 41);
    const std::string printed_err = numbered_lines("standard error", 42);
    const OutputModeCase cases[] = {
        {"captured: the failure report carries it all", {}},
        {"not captured: prints go straight to both streams", {"--nocapture"}},
    };
    for (const OutputModeCase& c : cases) {
        SCOPED_TRACE(c.label);
        const ProcessResult reference =
            run_fixture_test("surroundings_prints_more_than_a_pipe_holds", c.arguments);
        ProcessOptions slow = quiet_environment();
        slow.slow_nonblocking_reader = true;
        const ProcessResult result =
            run_fixture_test("surroundings_prints_more_than_a_pipe_holds", c.arguments, slow);
        EXPECT_EQ(reference.exit_code, 101);
        EXPECT_EQ(result.exit_code, 101) << tail_of(result.err);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(normalised(result.out, hide_places), normalised(reference.out, hide_places));
        EXPECT_EQ(normalised(result.err, hide_places), normalised(reference.err, hide_places));
        const std::string both = result.out + result.err;
        EXPECT_NE(both.find(printed_out), std::string::npos);
        EXPECT_NE(both.find(printed_err), std::string::npos);
        EXPECT_NE(result.out.find("\ntest result: FAILED. 0 passed; 1 failed;"), std::string::npos);
    }
}

// The overflow message, written from the fault handler, waits for a full
// standard error too.
TEST(NonBlockingOutput, OverflowMessageWaitsForAFullStandardError) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer ends a stack overflow with its own fault handling";
#endif
    ProcessOptions slow = quiet_environment();
    slow.slow_nonblocking_reader = true;
    // The least stack overflows at once, before the reader makes room.
    slow.environment["QOR_TEST_STACK_SIZE"] = "0";
    const ProcessResult result =
        run_fixture_test("surroundings_overflows_behind_a_full_standard_error", {}, slow);
    EXPECT_EQ(result.signal, SIGABRT);
    EXPECT_TRUE(normalised(result.err, hide_places)
                    .ends_with(std::string(63, '.') +
                               "\n\nthread 'surroundings_overflows_behind_a_full_standard_error' "
                               "(<tid>) has overflowed its stack\n"
                               "fatal runtime error: stack overflow, aborting\n"))
        << tail_of(result.err);
}

// --- fault signals sent by a process -----------------------------------------------------

struct SentSignalCase {
    const char* test;
    int signal;
};

class SentFaultSignal : public qor_test::WithoutCoreFiles {};

// kill from another process and sigqueue to the whole process: neither is a
// fault of the suite's own, and each ends the run by its signal, never with
// success.
TEST_F(SentFaultSignal, EndsTheRunByThatSignal) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reports a fault signal's default action itself";
#endif
    const SentSignalCase cases[] = {
        {"surroundings_is_sent_sigsegv_by_another_process", SIGSEGV},
        {"surroundings_is_sent_sigbus_by_another_process", SIGBUS},
        {"surroundings_queues_sigsegv_to_itself", SIGSEGV},
    };
    for (const SentSignalCase& c : cases) {
        SCOPED_TRACE(c.test);
        const ProcessResult result = run_fixture_test(c.test);
        EXPECT_EQ(result.signal, c.signal);
        EXPECT_EQ(result.exit_code, -1);
        EXPECT_EQ(result.out, "\nrunning 1 test\ntest " + std::string(c.test) + " ... ");
        EXPECT_EQ(result.err, "");
    }
}

// A fault signal a test's thread sends to itself (tgkill, as raise does) is
// that test's crash: the run names it and completes its report, then ends
// by the signal.
TEST_F(SentFaultSignal, ToItsOwnThreadIsTheCrashOfThatTest) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reports a fault signal's default action itself";
#endif
    const std::string test = "surroundings_sends_sigsegv_to_its_own_thread";
    const ProcessResult result = run_fixture_test(test);
    EXPECT_EQ(result.signal, SIGSEGV);
    EXPECT_NE(result.out.find("test " + test + " ... FAILED\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("test result: FAILED. 0 passed; 1 failed;"), std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("error: test `" + test + "` crashed: signal 11 (SIGSEGV)"),
              std::string::npos)
        << result.err;
}

// --- the name process tools see ------------------------------------------------------

// /proc/PID/comm of the running suite is its executable's name, cut to the
// 15 bytes the kernel keeps, so that pgrep, pkill and top find it.
TEST(ProcessName, IsTheExecutablesName) {
    qor_test::TempDir temp;
    const std::pair<std::string, std::string> cases[] = {
        {"q760_suite", "q760_suite"},
        {"a_suite_with_a_long_name", "a_suite_with_a_"},
    };
    for (const auto& [file_name, shown] : cases) {
        SCOPED_TRACE(file_name);
        const std::string copy = temp.file(file_name);
        fs::copy_file(test_paths::surroundings_suite, copy);
        const ProcessResult result =
            run_process(copy,
                        {"--ignored", "--test-threads", "1", "--nocapture", "--exact",
                         "surroundings_prints_the_process_name"},
                        quiet_environment());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_NE(result.out.find("\ntest surroundings_prints_the_process_name ... process name: " +
                                  shown + "\nok\n"),
                  std::string::npos)
            << result.out;
    }
}

// --- test thread stacks --------------------------------------------------------------------

// However small a stack the setting asks for, a test thread has room for the
// harness's own panic report and backtrace.
TEST(TestStackSize, SmallStacksStillCarryThePanicReport) {
    for (const char* size : {"0", "16384"}) {
        for (const char* backtrace : {"1", "full"}) {
            SCOPED_TRACE(std::string("QOR_TEST_STACK_SIZE=") + size +
                         " QOR_BACKTRACE=" + backtrace);
            ProcessOptions options = quiet_environment();
            options.environment["QOR_TEST_STACK_SIZE"] = size;
            options.environment["QOR_BACKTRACE"] = backtrace;
            const ProcessResult result = run_fixture_test("surroundings_panics", {}, options);
            EXPECT_EQ(result.exit_code, 101) << result.err;
            EXPECT_EQ(result.signal, 0);
            EXPECT_EQ(result.err, "");
            EXPECT_NE(normalised(result.out, hide_places)
                          .find("\nthread 'surroundings_panics' (<tid>) panicked at "
                                "tests/surroundings_suite/process_surroundings.cpp:<line>:<col>:\n"
                                "surroundings fixture: panicked\nstack backtrace:\n"),
                      std::string::npos)
                << result.out;
            EXPECT_NE(result.out.find("\ntest result: FAILED. 0 passed; 1 failed;"),
                      std::string::npos);
        }
    }
}

// A test that sets the backtrace setting before its first panic gets a
// backtrace, although the setting was unset when the run started.
TEST(BacktraceSetting, IsReadAtTheFirstPanicReport) {
    const ProcessResult result = run_fixture_test("surroundings_asks_for_a_backtrace_then_panics");
    EXPECT_EQ(result.exit_code, 101) << result.err;
    EXPECT_NE(result.out.find("surroundings fixture: panicked after asking for a backtrace\n"
                              "stack backtrace:\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("note: run with `QOR_BACKTRACE=1`"), std::string::npos) << result.out;
}

// With room for only a few test threads (large stacks under a limit on the
// address space) and many asked for, every test still runs on a thread of its
// own: the run waits for a running test to end instead of running the rest
// on its own thread one after the other.
TEST(TestThreadLimit, TestsBeyondItWaitForAThreadInsteadOfRunningOnTheSuitesOwn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit allows";
#endif
    const ProcessResult result = qor_test::run_with_address_space_limit(
        test_paths::surroundings_suite,
        {"--ignored", "--test-threads", "100", "surroundings_holds_a_thread_"}, 600'000,
        {.environment = {{"QOR_TEST_STACK_SIZE", std::to_string(std::size_t{64} << 20)}}});
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("\ntest result: ok. 20 passed; 0 failed;"), std::string::npos)
        << result.out;
}

struct UnusableStackCase {
    const char* size;
    const char* error;
};

// A size no thread can be given ends the run before it starts, the same way
// whichever error the system gives for it.
TEST(TestStackSize, SizeNoThreadCanGetEndsTheRunBeforeItStarts) {
    const UnusableStackCase cases[] = {
        {"1152921504606846976",
         "Os { code: 11, kind: WouldBlock, message: \"Resource temporarily unavailable\" }"},
        {"18446744073709551615",
         "Os { code: 22, kind: InvalidInput, message: \"Invalid argument\" }"},
    };
    for (const UnusableStackCase& c : cases) {
        SCOPED_TRACE(c.size);
        ProcessOptions options = quiet_environment();
        options.environment["QOR_TEST_STACK_SIZE"] = c.size;
        for (const std::string& executable :
             {std::string(test_paths::fixture_suite), std::string(test_paths::hardware_e2e)}) {
            const ProcessResult result = run_process(executable, {}, options);
            EXPECT_EQ(result.exit_code, 101);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, std::string("error: QOR_TEST_STACK_SIZE=") + c.size +
                                      ": no test thread can be started with a stack of that "
                                      "size: " +
                                      c.error + "\n");
        }
    }
}

// --- log-file paths through symlinks ----------------------------------------------------

constexpr uid_t nobody = 65534;

// What a plain run of the hardware suite writes to its log file.
std::string hardware_log() {
    std::string log;
    for (const std::string& name : qor_test::hardware_test_names)
        log += std::string("ignored: ") + qor_test::hardware_ignore_reason + " " + name + "\n";
    return log;
}

// A directory with the given mode and owner, such as /tmp (sticky, writable by everyone).
std::string make_directory(const qor_test::TempDir& temp, const std::string& name, mode_t mode,
                           uid_t owner) {
    const std::string path = temp.file(name);
    if (::mkdir(path.c_str(), 0700) != 0 || ::chmod(path.c_str(), mode) != 0 ||
        ::chown(path.c_str(), owner, static_cast<gid_t>(-1)) != 0)
        throw std::runtime_error("cannot prepare " + path);
    return path;
}

// A symlink to `target`, owned by `owner`.
std::string make_symlink(const std::string& directory, const std::string& target, uid_t owner) {
    const std::string path = directory + "/link.log";
    if (::symlink(target.c_str(), path.c_str()) != 0 ||
        ::lchown(path.c_str(), owner, static_cast<gid_t>(-1)) != 0)
        throw std::runtime_error("cannot prepare " + path);
    return path;
}

class LogFileSymlink : public testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "planting a symlink for another user needs root";
        std::ofstream(target_) << "only root may read this\n";
        ASSERT_EQ(::chmod(target_.c_str(), 0600), 0);
    }

    qor_test::TempDir temp_;
    std::string target_ = temp_.file("target");
};

constexpr const char* permission_denied =
    "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }";

// Planted by someone who owns neither the link nor the directory: whatever
// the kernel's protected_symlinks setting, neither a run nor a listing
// follows it, and its target stays as it was.
TEST_F(LogFileSymlink, PlantedInAStickyWorldWritableDirectoryIsRefused) {
    const std::string sticky = make_directory(temp_, "tmp", 01777, 0);
    const std::string link = make_symlink(sticky, target_, nobody);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--logfile", link}, "error: io error when running tests: "},
        {{"--list", "--logfile", link}, "error: io error when listing tests: "},
    };
    for (const auto& [arguments, error] : cases) {
        SCOPED_TRACE(arguments.front());
        const ProcessResult result = run_process(test_paths::hardware_e2e, arguments);
        EXPECT_EQ(result.exit_code, 101);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "warning: `--logfile` is deprecated" + error + permission_denied + "\n");
        EXPECT_EQ(qor_test::read_file(target_), "only root may read this\n");
    }
}

// A directory link planted by someone else earlier in the path, not as its
// last component: every file the harness writes or locks refuses it, and the
// file behind it stays as it was.
TEST_F(LogFileSymlink, PlantedDirectoryLinkEarlierInThePathIsRefusedForEveryFile) {
    const std::string sticky = make_directory(temp_, "tmp", 01777, 0);
    const std::string planted = sticky + "/dir";
    ASSERT_EQ(::symlink(temp_.path().c_str(), planted.c_str()), 0);
    ASSERT_EQ(::lchown(planted.c_str(), nobody, static_cast<gid_t>(-1)), 0);
    const std::string through = planted + "/target";
    const std::string host_test = qor_test::hardware_test_names[1];
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        std::map<std::string, std::optional<std::string>> environment;
        std::string err;
        std::string out;
    } cases[] = {
        {"--logfile",
         {"--logfile", through},
         {},
         std::string("warning: `--logfile` is deprecatederror: io error when running tests: ") +
             permission_denied + "\n",
         ""},
        {"XML_OUTPUT_FILE",
         {},
         {{"XML_OUTPUT_FILE", through}},
         std::string("error: io error when running tests: ") + permission_denied + "\n",
         ""},
        {"TEST_SHARD_STATUS_FILE",
         {},
         {{"TEST_SHARD_STATUS_FILE", through}},
         "error: TEST_SHARD_STATUS_FILE is `" + through +
             "`, which cannot be created: " + permission_denied + "\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessOptions options;
        options.environment = c.environment;
        const ProcessResult result = run_process(test_paths::hardware_e2e, c.arguments, options);
        EXPECT_EQ(result.exit_code, 101);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(qor_test::read_file(target_), "only root may read this\n");
    }
    ProcessOptions lock;
    lock.environment["QOR_CARD_LOCK"] = temp_.path() + "/tmp/dir/card.lock";
    const ProcessResult locked =
        run_process(test_paths::hardware_e2e, {"--ignored", "--exact", host_test}, lock);
    EXPECT_EQ(locked.exit_code, 101);
    EXPECT_NE(locked.out.find(std::string("\nlaunch Q760 host exchange test runner: ") +
                              permission_denied + "\n"),
              std::string::npos)
        << locked.out;
    EXPECT_FALSE(fs::exists(temp_.file("card.lock")));
}

struct FollowedSymlinkCase {
    const char* label;
    mode_t directory_mode;
    uid_t directory_owner;
    uid_t link_owner;
};

// Symlinks that the directory's owner or the user made, and any symlink in a
// directory that is not both sticky and writable by everyone, are followed.
TEST_F(LogFileSymlink, OthersAreFollowed) {
    const FollowedSymlinkCase cases[] = {
        {"the user's own link in a sticky directory", 01777, nobody, 0},
        {"the directory owner's link", 01777, nobody, nobody},
        {"a directory that is not sticky", 0777, 0, nobody},
        {"a directory that only its owner writes", 01755, 0, nobody},
    };
    int index = 0;
    for (const FollowedSymlinkCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string directory = make_directory(temp_, "dir" + std::to_string(index++),
                                                     c.directory_mode, c.directory_owner);
        const std::string link = make_symlink(directory, target_, c.link_owner);
        const ProcessResult result = run_process(test_paths::hardware_e2e, {"--logfile", link});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "warning: `--logfile` is deprecated");
        EXPECT_EQ(qor_test::read_file(target_), hardware_log());
    }
}

// Opens `fifo` for reading after 3 s and drains it until stopped: a suite
// that waits in its open of the FIFO for a reader then goes on.
std::jthread late_fifo_reader(const std::string& fifo) {
    return std::jthread([fifo](const std::stop_token& stop) {
        const auto opening = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < opening)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader == -1)
            return;
        char buffer[4096];
        while (!stop.stop_requested()) {
            if (::read(reader, buffer, sizeof buffer) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(reader);
    });
}

// Where the harness creates a file of its own, a FIFO or a device is refused
// with an error naming the setting, at once; the log file may be a device
// (/dev/stdout), but a FIFO without a reader fails instead of waiting for one.
TEST(HarnessFiles, AFifoOrDeviceWhereARegularFileIsExpectedIsRefusedAtOnce) {
    qor_test::TempDir temp;
    const std::string fifo = temp.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const auto refused = [](const std::string& setting, const std::string& path,
                            const std::string& kind) {
        return "Custom { kind: InvalidInput, error: \"" + setting + " `" + path + "` is " + kind +
               ", not a regular file\" }\n";
    };
    const struct {
        std::vector<std::string> arguments;
        std::map<std::string, std::optional<std::string>> environment;
        std::string err;
    } cases[] = {
        {{},
         {{"XML_OUTPUT_FILE", fifo}},
         "error: io error when running tests: " + refused("XML_OUTPUT_FILE", fifo, "a FIFO")},
        {{},
         {{"XML_OUTPUT_FILE", "/dev/null"}},
         "error: io error when running tests: " +
             refused("XML_OUTPUT_FILE", "/dev/null", "a character device")},
        {{},
         {{"TEST_SHARD_STATUS_FILE", fifo}},
         "error: TEST_SHARD_STATUS_FILE is `" + fifo +
             "`, which cannot be created: " + refused("TEST_SHARD_STATUS_FILE", fifo, "a FIFO")},
        {{},
         {{"TEST_SHARD_STATUS_FILE", "/dev/null"}},
         "error: TEST_SHARD_STATUS_FILE is `/dev/null`, which cannot be created: " +
             refused("TEST_SHARD_STATUS_FILE", "/dev/null", "a character device")},
        {{"--logfile", fifo},
         {},
         "warning: `--logfile` is deprecatederror: io error when running tests: Os { code: 6, "
         "kind: Uncategorized, message: \"No such device or address\" }\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const std::jthread reader = late_fifo_reader(fifo);
        ProcessOptions options;
        options.environment = c.environment;
        const auto started = std::chrono::steady_clock::now();
        const ProcessResult result = run_process(test_paths::hardware_e2e, c.arguments, options);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        EXPECT_EQ(result.exit_code, 101);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

// The log lines land on standard output, each just before the report line of its test.
TEST(LogFile, StandardOutputThroughDevStdoutGetsTheLogLines) {
    const ProcessResult result =
        run_process(test_paths::hardware_e2e, {"--logfile", "/dev/stdout"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "warning: `--logfile` is deprecated");
    std::string expected = "\nrunning 6 tests\n";
    for (const std::string& name : qor_test::hardware_test_names) {
        const std::string reason = qor_test::hardware_ignore_reason;
        expected += "ignored: " + reason + " " + name + "\n";
        expected += "test " + name + " ... ignored, " + reason + "\n";
    }
    expected +=
        "\ntest result: ok. 0 passed; 0 failed; 6 ignored; 0 measured; 0 filtered out; "
        "finished in <seconds>s\n\n";
    EXPECT_EQ(normalised(result.out, hide_places), expected);
}

// --- a limit on the size of files ------------------------------------------------

// A report file that grows past `ulimit -f` is an I/O error of the run, as a
// full disk is: the error line and status 101, and no file left behind, where
// the limit's signal would end the process mid-document.
TEST(FileSizeLimit, ReportFilePastItIsAnIoErrorAndLeavesNoFile) {
    qor_test::TempDir temp;
    const std::string report = temp.file("report.xml");
    ProcessOptions options = quiet_environment();
    options.environment["XML_OUTPUT_FILE"] = report;
    const ProcessResult result = run_process(
        "/bin/sh", {"-c", "ulimit -f 1 && exec \"$0\" --test-threads 1", test_paths::fixture_suite},
        options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 101) << result.err;
    EXPECT_NE(result.err.find("error: io error when running tests: Os { code: 27, kind: "
                              "FileTooLarge, message: \"File too large\" }\n"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::is_empty(temp.path())) << "a file was left in " << temp.path();
}

}  // namespace
