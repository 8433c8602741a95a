#include "start_signal_state.hpp"

namespace qor_runtime {
namespace {

sigset_t read_ignored_signals() {
    sigset_t ignored;
    sigemptyset(&ignored);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        // A signal whose action cannot be read (an invalid number) is not ignored.
        if (signal != SIGCHLD && ::sigaction(signal, nullptr, &current) == 0 &&
            current.sa_handler == SIG_IGN)
            (void)sigaddset(&ignored, signal);
    }
    return ignored;
}

// Global because it must be read before main runs: the harness ignores
// SIGPIPE and resets SIGCHLD as the process starts, and only a snapshot taken
// while the executable is loaded sees the actions the suite was started with.
// Written once here, then only read.
const sigset_t ignored_at_start = read_ignored_signals();

}  // namespace

const sigset_t& signals_ignored_at_start() {
    return ignored_at_start;
}

}  // namespace qor_runtime
