#include "panic/fatal_signal.hpp"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "core/io_error.hpp"
#include "qor/panic.hpp"

namespace qor {
namespace {

// Process-wide because a signal handler can reach nothing else: the hook the
// handlers of every thread call. Lock-free, so reading it is safe in a handler.
std::atomic<FatalSignalHook> installed_hook{nullptr};
static_assert(std::atomic<FatalSignalHook>::is_always_lock_free);

// Process-wide for the same reason: set just before the harness aborts after
// a report of its own, read by the SIGABRT handler that abort then runs.
std::atomic<bool> own_report_written{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void on_fatal_signal(int signal, siginfo_t* info, void* /*context*/) {
    const int saved_errno = errno;
    run_fatal_signal_hook(signal, *info);
    end_by_signal_on_return(signal, *info);
    errno = saved_errno;
}

}  // namespace

void set_fatal_signal_hook(FatalSignalHook hook) {
    installed_hook.store(hook);
}

void run_fatal_signal_hook(int signal, const siginfo_t& info) {
    if (signal == SIGABRT && own_report_written.load())
        return;
    if (const FatalSignalHook hook = installed_hook.load())
        hook(signal, info);
}

[[noreturn]] void abort_after_own_report() {
    own_report_written.store(true);
    std::abort();
}

bool abort_is_reported_already() {
    return own_report_written.load();
}

bool raised_by_a_fault(const siginfo_t& info) {
    return info.si_code > 0;
}

void restore_default_action(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    // Cannot fail for a valid signal number; if it did, the signal would come
    // back to the handler, and the kernel ends a process whose fault repeats
    // while it is blocked all the same.
    (void)::sigaction(signal, &action, nullptr);
}

void end_by_signal_on_return(int signal, const siginfo_t& info) {
    restore_default_action(signal);
    // A sent signal does not happen again by itself: sent once more to this
    // thread, it stays blocked while the handler runs and takes its default
    // action as soon as the handler returns. raise is async-signal-safe.
    if (!raised_by_a_fault(info))
        (void)::raise(signal);
}

[[noreturn]] void end_process_by_signal(int signal) {
    restore_default_action(signal);
    sigset_t only{};
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    // Blocked while its own handler runs: unblocked, the raised signal is
    // delivered before raise returns and ends the process.
    (void)::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    (void)::raise(signal);
    // Not reached: every fatal signal's default action ends the process.
    std::abort();
}

// write(2) and poll(2) are async-signal-safe: the handler may run in any state.
void write_to_standard_error(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(2, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd polled{2, POLLOUT, 0};
            if (::poll(&polled, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

FatalSignalHandlers::FatalSignalHandlers() {
    for (std::size_t i = 0; i < std::size(handled); ++i) {
        Replaced& replaced = replaced_[i];
        if (::sigaction(handled[i], nullptr, &replaced.previous) != 0)
            QOR_PANIC("failed to read the action of signal {}: {}", handled[i],
                      os_error_text(errno));
        if ((replaced.previous.sa_flags & SA_SIGINFO) != 0 ||
            replaced.previous.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_sigaction = on_fatal_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&action.sa_mask);
        if (::sigaction(handled[i], &action, nullptr) != 0)
            QOR_PANIC("failed to install the handler of signal {}: {}", handled[i],
                      os_error_text(errno));
        replaced.installed = true;
    }
}

FatalSignalHandlers::~FatalSignalHandlers() {
    for (std::size_t i = 0; i < std::size(handled); ++i) {
        // Putting back an action that was read from the system cannot fail.
        if (replaced_[i].installed)
            (void)::sigaction(handled[i], &replaced_[i].previous, nullptr);
    }
}

}  // namespace qor
