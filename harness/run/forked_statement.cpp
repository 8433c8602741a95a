#include "qor/death_check.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/io_error.hpp"
#include "panic/test_context.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define QOR_LEAK_CHECKER_LINKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QOR_LEAK_CHECKER_LINKED 1
#endif
#endif

#if defined(QOR_LEAK_CHECKER_LINKED)
namespace {
// Set in a death-check child only. Process-wide because the leak checker asks
// a process-wide question, from its own end-of-process code.
volatile std::sig_atomic_t leak_check_off = 0;
}  // namespace

// The leak checker calls this hook before its end-of-process check. A
// statement that ends the child with exit() would run that check in a copy of
// a multi-threaded process that has only the forking thread: everything held
// by the parent's other threads looks leaked there, and the checker's report
// would change the exit status the death check looks at.
extern "C" int __lsan_is_turned_off() {  // NOLINT(bugprone-reserved-identifier)
    return leak_check_off;
}
#endif

namespace qor::detail {
namespace {

void turn_leak_check_off() {
#if defined(QOR_LEAK_CHECKER_LINKED)
    leak_check_off = 1;
#endif
}

// The status a child ends with when the statement returns; the marker byte,
// not this status, tells the parent that it returned.
constexpr int returned_status = 125;
constexpr char returned_marker = 'r';

// Only async-signal-safe calls from here on in the child, apart from the
// statement itself (see the header for what it may do).
[[noreturn]] void run_child(void (*statement)(void*), void* context, const int (&error)[2],
                            const int (&marker)[2]) {
    turn_leak_check_off();
    (void)::close(error[0]);
    (void)::close(marker[0]);
    if (::dup2(error[1], 2) == -1)
        ::_exit(returned_status);
    (void)::close(error[1]);
    // Prints and panic reports reach standard error, not the test's capture,
    // which another thread may have held locked at the fork.
    forget_test_context();
    try {
        statement(context);
    } catch (...) {
        // A panic left the statement; its report is on standard error.
        ::_exit(101);
    }
    // A failed write leaves the status alone to tell.
    (void)::write(marker[1], &returned_marker, 1);
    ::_exit(returned_status);
}

std::string read_to_end(int fd) {
    std::string bytes;
    char chunk[4096];
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

ChildEnding not_started(const char* what) {
    return {ChildEnding::Kind::not_started, 0,
            std::string(what) + ": " + IoError::last_os_error().describe()};
}

std::string signal_text(int signal) {
    const char* name = ::sigabbrev_np(signal);
    if (name == nullptr)
        return "signal " + std::to_string(signal);
    return "signal " + std::to_string(signal) + " (SIG" + name + ")";
}

std::string actual_text(const ChildEnding& ending) {
    switch (ending.kind) {
        case ChildEnding::Kind::exited:
            return "exited with status " + std::to_string(ending.number);
        case ChildEnding::Kind::killed:
            return "killed by " + signal_text(ending.number);
        case ChildEnding::Kind::returned:
            return "the statement returned: it did not end the process";
        case ChildEnding::Kind::not_started:
            break;
    }
    return "no child process: " + ending.error_output;
}

std::string details(const std::string& expected, const ChildEnding& ending) {
    std::string text = "\n  expected: " + expected + "\n    actual: " + actual_text(ending);
    if (ending.kind == ChildEnding::Kind::not_started)
        return text;
    if (ending.error_output.empty())
        return text + "\n    stderr: (empty)";
    text += "\n    stderr:\n" + ending.error_output;
    if (text.back() == '\n')
        text.pop_back();
    return text;
}

}  // namespace

ChildEnding run_in_child_process(void (*statement)(void*), void* context) {
    int error[2];
    int marker[2];
    if (::pipe2(error, O_CLOEXEC) == -1)
        return not_started("cannot make a pipe");
    if (::pipe2(marker, O_CLOEXEC) == -1) {
        ChildEnding failed = not_started("cannot make a pipe");
        (void)::close(error[0]);
        (void)::close(error[1]);
        return failed;
    }
    const pid_t pid = ::fork();
    if (pid == 0)
        run_child(statement, context, error, marker);
    ChildEnding ending = pid == -1 ? not_started("cannot fork") : ChildEnding{};
    (void)::close(error[1]);
    (void)::close(marker[1]);
    if (pid != -1) {
        ending.error_output = read_to_end(error[0]);
        const bool returned = read_to_end(marker[0]) == std::string(1, returned_marker);
        int status = 0;
        pid_t waited = -1;
        do {
            waited = ::waitpid(pid, &status, 0);
        } while (waited == -1 && errno == EINTR);
        if (waited == -1) {
            ending = not_started("cannot wait for the child process");
        } else if (returned) {
            ending.kind = ChildEnding::Kind::returned;
        } else if (WIFSIGNALED(status)) {
            ending.kind = ChildEnding::Kind::killed;
            ending.number = WTERMSIG(status);
        } else {
            ending.kind = ChildEnding::Kind::exited;
            ending.number = WEXITSTATUS(status);
        }
    }
    (void)::close(error[0]);
    (void)::close(marker[0]);
    return ending;
}

std::optional<std::string> exit_mismatch(const ChildEnding& ending, int status) {
    if (ending.kind == ChildEnding::Kind::exited && ending.number == status)
        return std::nullopt;
    return details("exited with status " + std::to_string(status), ending);
}

std::optional<std::string> signal_mismatch(const ChildEnding& ending, int signal) {
    if (ending.kind == ChildEnding::Kind::killed && ending.number == signal)
        return std::nullopt;
    return details("killed by " + signal_text(signal), ending);
}

std::optional<std::string> death_mismatch(const ChildEnding& ending, std::string_view text) {
    const bool ended =
        ending.kind == ChildEnding::Kind::exited || ending.kind == ChildEnding::Kind::killed;
    if (ended && ending.error_output.find(text) != std::string::npos)
        return std::nullopt;
    return details("the process ends with \"" + std::string(text) + "\" on standard error", ending);
}

}  // namespace qor::detail
