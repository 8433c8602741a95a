#include "supervision/termination_forwarding.hpp"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>

namespace qor {
namespace {

constexpr std::array<int, 3> forwarded_signals = {SIGINT, SIGTERM, SIGHUP};

// Global because a signal handler reaches nothing else: the test process the
// signals go to, and the first signal received (0: none yet).
std::atomic<pid_t> forwarding_child{-1};
std::atomic<int> first_received{0};

void forward_signal(int signal) {
    int none = 0;
    (void)first_received.compare_exchange_strong(none, signal);
    // A child that has just ended cannot be signalled; it is waited for anyway.
    if (const pid_t child = forwarding_child.load(); child > 0)
        (void)::kill(child, signal);
}

}  // namespace

IoResult<TerminationForwarding> TerminationForwarding::install() {
    TerminationForwarding forwarding;
    forwarding_child.store(-1);
    first_received.store(0);
    struct sigaction action {};
    action.sa_handler = forward_signal;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < forwarded_signals.size(); ++i) {
        if (::sigaction(forwarded_signals[i], nullptr, &forwarding.previous_[i]) == -1)
            return IoError::last_os_error();
    }
    for (std::size_t i = 0; i < forwarded_signals.size(); ++i) {
        if (forwarding.previous_[i].sa_handler == SIG_IGN)
            continue;
        if (::sigaction(forwarded_signals[i], &action, nullptr) == -1) {
            const IoError error = IoError::last_os_error();
            forwarding.installed_ = true;
            return error;
        }
    }
    forwarding.installed_ = true;
    return forwarding;
}

TerminationForwarding::TerminationForwarding(TerminationForwarding&& other) noexcept
    : previous_(other.previous_), installed_(other.installed_) {
    other.installed_ = false;
}

TerminationForwarding::~TerminationForwarding() {
    if (!installed_)
        return;
    forwarding_child.store(-1);
    // Putting back an action read from the kernel cannot fail.
    for (std::size_t i = 0; i < forwarded_signals.size(); ++i)
        (void)::sigaction(forwarded_signals[i], &previous_[i], nullptr);
}

void TerminationForwarding::set_child(pid_t child) {
    forwarding_child.store(child);
    if (const int signal = first_received.load(); signal != 0 && child > 0)
        (void)::kill(child, signal);
}

std::optional<int> TerminationForwarding::received() const {
    const int signal = first_received.load();
    if (signal == 0)
        return std::nullopt;
    return signal;
}

void TerminationForwarding::end_by_received_signal() {
    const int signal = first_received.load();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigemptyset(&default_action.sa_mask);
    // Should either call fail, the exit below still ends the process.
    (void)::sigaction(signal, &default_action, nullptr);
    sigset_t just_this;
    ::sigemptyset(&just_this);
    ::sigaddset(&just_this, signal);
    (void)::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    (void)::raise(signal);
    // Only a signal the process cannot be ended by comes here.
    std::_Exit(128 + signal);
}

}  // namespace qor
