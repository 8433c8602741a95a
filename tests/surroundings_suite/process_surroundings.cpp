// Tests that meet the process's surroundings: a report far larger than a pipe
// holds, fault signals that some process sends, the name that process tools
// read, a panic on the smallest test stack. A suite of their own, apart from
// the fixture suite, because some of them end the process by a signal; all
// are ignored, and the end-to-end tests select each by its exact name.
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "qor/check.hpp"
#include "qor/panic.hpp"
#include "qor/print.hpp"
#include "qor/test.hpp"

namespace surroundings_fixture {

// 2,000 numbered lines of 60 bytes: 120,000 bytes, almost twice what a pipe holds.
void print_numbered_lines(void (*print_line)(int)) {
    for (int line = 0; line < 2000; ++line)
        print_line(line);
}

// A signal that ends the process arrives within this time; a swallowed one
// lets the test end normally afterwards.
void wait_to_be_ended() {
    std::this_thread::sleep_for(std::chrono::seconds(5));
}

// Another process sends `signal` to this one, as `kill -SEGV PID` does.
void be_sent_by_another_process(int signal) {
    const pid_t target = ::getpid();
    const pid_t sender = ::fork();
    if (sender < 0)
        QOR_PANIC("fork failed");
    if (sender == 0)
        ::_exit(::kill(target, signal) == 0 ? 0 : 1);
    int status = 0;
    if (::waitpid(sender, &status, 0) != sender || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        QOR_PANIC("the sending process failed");
    wait_to_be_ended();
}

// Each frame keeps a buffer alive across the call, so the recursion cannot
// become a loop; `stop` is never reached by a stack of any real size.
std::size_t recurse(std::size_t depth, std::size_t stop) {
    if (depth == stop)
        return 0;
    volatile char frame[512];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    return recurse(depth + 1, stop) + static_cast<std::size_t>(frame[0]);
}

// Writes filler lines straight to a non-blocking standard error until it
// takes no more: its reader lags behind.
void fill_standard_error() {
    const std::string filler(63, '.');
    const std::string line = filler + "\n";
    for (;;) {
        const ssize_t written = ::write(2, line.data(), line.size());
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (written != static_cast<ssize_t>(line.size()))
            QOR_PANIC("filling standard error failed");
    }
}

}  // namespace surroundings_fixture

QOR_TEST(surroundings_prints_more_than_a_pipe_holds, .ignore = "fails on purpose") {
    surroundings_fixture::print_numbered_lines(
        [](int line) { qor::println("standard output line {:5} {:->41}", line, '|'); });
    surroundings_fixture::print_numbered_lines(
        [](int line) { qor::eprintln("standard error line {:5} {:->42}", line, '|'); });
    QOR_PANIC("surroundings fixture: failed after a large output");
}

QOR_TEST(surroundings_is_sent_sigsegv_by_another_process, .ignore = "ends the process") {
    surroundings_fixture::be_sent_by_another_process(SIGSEGV);
}

QOR_TEST(surroundings_is_sent_sigbus_by_another_process, .ignore = "ends the process") {
    surroundings_fixture::be_sent_by_another_process(SIGBUS);
}

QOR_TEST(surroundings_queues_sigsegv_to_itself, .ignore = "ends the process") {
    if (::sigqueue(::getpid(), SIGSEGV, sigval{0}) != 0)
        QOR_PANIC("sigqueue failed");
    surroundings_fixture::wait_to_be_ended();
}

QOR_TEST(surroundings_sends_sigsegv_to_its_own_thread, .ignore = "ends the process") {
    if (::syscall(SYS_tgkill, ::getpid(), ::syscall(SYS_gettid), SIGSEGV) != 0)
        QOR_PANIC("tgkill failed");
    surroundings_fixture::wait_to_be_ended();
}

QOR_TEST(surroundings_prints_the_process_name, .ignore = "shows the process name") {
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    qor::println("process name: {}", name);
}

QOR_TEST(surroundings_panics, .ignore = "fails on purpose") {
    QOR_PANIC("surroundings fixture: panicked");
}

// The backtrace setting is read when the first report is written, not when the run starts.
QOR_TEST(surroundings_asks_for_a_backtrace_then_panics, .ignore = "fails on purpose") {
    QOR_CHECK_EQ(::setenv("QOR_BACKTRACE", "1", 1), 0);
    QOR_PANIC("surroundings fixture: panicked after asking for a backtrace");
}

QOR_TEST(surroundings_overflows_behind_a_full_standard_error, .ignore = "ends the process") {
    surroundings_fixture::fill_standard_error();
    const volatile std::size_t unreachable_depth = SIZE_MAX;
    (void)surroundings_fixture::recurse(0, unreachable_depth);
}

// Twenty tests that each hold a thread for 100 ms and check that they run on
// a thread of their own, not on the thread that runs the suite: a run that
// cannot get a thread for each waits for one to end.
[[maybe_unused]] const bool thread_holders_registered = [] {
    for (int holder = 0; holder < 20; ++holder) {
        qor::TestMeta meta;
        meta.name = "surroundings_holds_a_thread_" + std::to_string(holder);
        meta.ignored = true;
        meta.ignore_message = "selected under a limit on threads";
        meta.source_path = "tests/surroundings_suite/process_surroundings.cpp";
        qor::register_test({std::move(meta), [] {
                                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                QOR_CHECK(::gettid() != ::getpid(),
                                          "ran on the suite's own thread");
                            }});
    }
    return true;
}();

int main(int argc, char** argv) {
    return qor::run_registered_tests(argc, argv);
}
