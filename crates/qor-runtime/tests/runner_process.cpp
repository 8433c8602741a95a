#include "runner_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace qor_runtime {
namespace {

// What the child reads and, when a step fails, writes back. It lives in a
// page mapped shared, so the child's `error` reaches the parent whether or not
// the child shares the parent's memory. The parent is suspended (CLONE_VFORK)
// until the child has exec'd or exited, so it reads `error` only once the
// child is done with it.
struct ChildRequest {
    const char* path;
    char* const* argv;
    char* const* envp;
    bool output_to_standard_error;
    int inherited_fd;
    const sigset_t* ignored_signals;
    pid_t parent;
    int error;
};

// The child shares the parent's memory until it execs, as posix_spawn's does,
// so nothing is copied however large the suite has grown. ThreadSanitizer
// keeps its own state beside that memory, and a child running its
// instrumented calls there would corrupt the parent's: under it the child
// gets a copy of the memory, as after fork.
#if defined(__SANITIZE_THREAD__)
constexpr int share_memory = 0;
#else
constexpr int share_memory = CLONE_VM;
#endif

// The child's stack: execve needs little, the signal reset less.
constexpr std::size_t child_stack_size = 64 * 1024;

// Unmaps the shared request page. It held nothing but the request, which is
// read by then: a failed unmap loses nothing.
struct PageUnmapper {
    void operator()(void* page) const { (void)::munmap(page, sizeof(ChildRequest)); }
};

[[noreturn]] void fail_in_child(ChildRequest& request) {
    request.error = errno;
    ::_exit(127);
}

// Runs in the cloned child, on its own stack, in the parent's memory: only
// async-signal-safe calls, nothing allocated.
int run_child(void* argument) {
    ChildRequest& request = *static_cast<ChildRequest*>(argument);
    // The parent blocked every signal around the clone, so no handler of the
    // parent's can run here on shared memory while the actions are reset.
    // sigaction refuses SIGKILL, SIGSTOP and the C library's internal signals
    // (EINVAL); those are at their default or are reset by execve anyway.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    struct sigaction ignore_action {};
    ignore_action.sa_handler = SIG_IGN;
    for (int signal = 1; signal < NSIG; ++signal) {
        const bool ignored = sigismember(request.ignored_signals, signal) == 1;
        (void)::sigaction(signal, ignored ? &ignore_action : &default_action, nullptr);
    }
    // SIGKILL when the parent thread ends; if the parent is gone already, the
    // request came too late to matter and the runner must not start.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        fail_in_child(request);
    if (::getppid() != request.parent)
        ::_exit(127);
    if (request.output_to_standard_error && ::dup2(STDERR_FILENO, STDOUT_FILENO) == -1)
        fail_in_child(request);
    // The child has its own descriptor table (no CLONE_FILES): only its copy
    // stays open across the exec.
    if (request.inherited_fd != -1 && ::fcntl(request.inherited_fd, F_SETFD, 0) == -1)
        fail_in_child(request);
    sigset_t empty;
    sigemptyset(&empty);
    if (::sigprocmask(SIG_SETMASK, &empty, nullptr) != 0)
        fail_in_child(request);
    ::execve(request.path, request.argv, request.envp);
    fail_in_child(request);
}

}  // namespace

int send_through_pidfd(int pidfd, int signal) {
    // Called by the system call itself: the C library's wrapper lacks C linkage in its header.
    if (::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0U) == 0)
        return 0;
    return errno;
}

RunnerProcess::~RunnerProcess() {
    if (pid_ != -1) {
        // Only an unwinding panic leaves a runner unreaped: it must not outlive its test.
        (void)send(SIGKILL);
        int wait_status = 0;
        (void)reap(wait_status);
    }
    // The pidfd only watched the runner, which is reaped: a failed close loses nothing.
    if (pidfd_ != -1)
        (void)::close(pidfd_);
}

int RunnerProcess::start(const RunnerCommand& command) {
    std::string argv0 = command.path;
    std::array<char*, 2> argv = {argv0.data(), nullptr};
    // execve takes non-const pointers but changes nothing behind them.
    std::vector<char*> envp;
    envp.reserve(command.environment.size() + 1);
    for (const std::string& entry : command.environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    void* const page = ::mmap(nullptr, sizeof(ChildRequest), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return errno;
    const std::unique_ptr<void, PageUnmapper> mapped(page);
    ChildRequest& request =
        *new (page) ChildRequest{command.path.c_str(), argv.data(),
                                 envp.data(),          command.output_to_standard_error,
                                 command.inherited_fd, &command.ignored_signals,
                                 ::getpid(),           0};
    const auto stack = std::make_unique<std::byte[]>(child_stack_size);

    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    if (const int error = ::pthread_sigmask(SIG_SETMASK, &all, &previous))
        return error;
    int pidfd = -1;
    const pid_t pid = ::clone(run_child, stack.get() + child_stack_size,
                              share_memory | CLONE_VFORK | CLONE_PIDFD | SIGCHLD, &request, &pidfd);
    const int clone_error = errno;
    if (const int error = ::pthread_sigmask(SIG_SETMASK, &previous, nullptr))
        return error;
    if (pid == -1)
        return clone_error;
    pid_ = pid;
    pidfd_ = pidfd;
    if (request.error == 0)
        return 0;
    int wait_status = 0;
    if (const int error = reap(wait_status))
        return error;
    return request.error;
}

int RunnerProcess::wait_for_end(std::chrono::milliseconds within, bool& ended) const {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + within;
    while (true) {
        const long long left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            ended = false;
            return 0;
        }
        pollfd polled{pidfd_, POLLIN, 0};
        constexpr long long longest_poll_ms = 1'000'000'000;
        const int ready = ::poll(&polled, 1, static_cast<int>(std::min(left, longest_poll_ms)));
        if (ready > 0) {
            ended = true;
            return 0;
        }
        if (ready == -1 && errno != EINTR)
            return errno;
    }
}

int RunnerProcess::send(int signal) const {
    const int error = send_through_pidfd(pidfd_, signal);
    return error == ESRCH ? 0 : error;
}

int RunnerProcess::reap(int& wait_status) {
    while (::waitpid(pid_, &wait_status, 0) == -1) {
        if (errno != EINTR)
            return errno;
    }
    pid_ = -1;
    return 0;
}

}  // namespace qor_runtime
