#include "running_runners.hpp"

#include <poll.h>
#include <pthread.h>
#include <time.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include "qor/os_error.hpp"
#include "qor/panic.hpp"
#include "runner_process.hpp"
#include "start_signal_state.hpp"

namespace qor_runtime {
namespace {

// The pidfds of the running runners, each stored plus one so that a zeroed
// slot is free. Global because the signal handler, which has no other way in,
// reads it; lock-free atomics keep that read async-signal-safe. The card lock lets one runner at a
// time run, so the slots cannot all be taken; were they, the runner would still be ended by the
// kernel when the suite ends (PR_SET_PDEATHSIG), just not by this signal.
std::array<std::atomic<int>, 16> running_pidfds{};
static_assert(std::atomic<int>::is_always_lock_free);

// How many runners are between the start of their launch and their listing.
// Global for the same reason as the slots: the handler waits for it to fall.
std::atomic<int> runners_starting{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr std::array<int, 3> passed_on_signals = {SIGINT, SIGTERM, SIGHUP};
constexpr long wait_for_runners_ns = 2'000'000'000;
// A start takes a clone and an exec. A runner whose start is held up longer
// (a machine out of processors) is not signalled: the kernel ends it when the
// suite ends.
constexpr long wait_for_starting_runners_ns = 1'000'000'000;
constexpr long starting_poll_ns = 1'000'000;

sigset_t passed_on_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : passed_on_signals)
        sigaddset(&set, signal);
    return set;
}

long nanoseconds_left(const timespec& deadline) {
    timespec now{};
    (void)::clock_gettime(CLOCK_MONOTONIC, &now);
    return (deadline.tv_sec - now.tv_sec) * 1'000'000'000L + (deadline.tv_nsec - now.tv_nsec);
}

// Waits until the runner behind `pidfd` has ended or the deadline has passed.
void wait_for_end(int pidfd, const timespec& deadline) {
    while (true) {
        const long left = nanoseconds_left(deadline);
        if (left <= 0)
            return;
        pollfd polled{pidfd, POLLIN, 0};
        const int ready = ::poll(&polled, 1, static_cast<int>(left / 1'000'000 + 1));
        // Ready (ended), timed out, or an error such as EBADF when the runner's
        // test has closed the pidfd meanwhile: in each case there is no more to wait for.
        if (ready != -1 || errno != EINTR)
            return;
    }
}

// Waits, for a bounded time, until no runner is being started: each is then
// listed (or has failed to start) and gets the signal with the others.
void wait_for_starting_runners() {
    timespec deadline{};
    (void)::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += wait_for_starting_runners_ns / 1'000'000'000;
    const timespec pause{0, starting_poll_ns};
    while (runners_starting.load() != 0 && nanoseconds_left(deadline) > 0)
        (void)::nanosleep(&pause, nullptr);
}

// Only async-signal-safe calls: send_through_pidfd, clock_gettime, nanosleep,
// poll, sigaction and raise. A failure to signal or wait changes nothing: the
// suite ends by the signal either way, and the kernel then ends any runner left.
void pass_on_and_end(int signal) {
    wait_for_starting_runners();
    for (const auto& slot : running_pidfds) {
        if (const int stored = slot.load(); stored != 0)
            (void)send_through_pidfd(stored - 1, signal);
    }
    timespec deadline{};
    (void)::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += wait_for_runners_ns / 1'000'000'000;
    for (const auto& slot : running_pidfds) {
        if (const int stored = slot.load(); stored != 0)
            wait_for_end(stored - 1, deadline);
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    (void)::sigaction(signal, &default_action, nullptr);
    // Blocked while this handler runs, the signal is delivered on its return.
    (void)::raise(signal);
}

void install_handlers() {
    struct sigaction action {};
    action.sa_handler = pass_on_and_end;
    action.sa_flags = SA_RESTART;
    action.sa_mask = passed_on_set();
    for (const int signal : passed_on_signals) {
        // Ignored by whoever started the suite: neither the suite nor its runners end by it.
        if (sigismember(&signals_ignored_at_start(), signal) == 1)
            continue;
        if (::sigaction(signal, &action, nullptr) != 0)
            QOR_PANIC("cannot handle signal {}: {}", signal, qor::describe_os_error(errno));
    }
}

}  // namespace

void pass_termination_signals_to_runners() {
    static std::once_flag installed;
    std::call_once(installed, install_handlers);
}

RunningRunner::RunningRunner() {
    const sigset_t blocked = passed_on_set();
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &blocked, &previous_mask_))
        QOR_PANIC("cannot block the termination signals: {}", qor::describe_os_error(error));
    runners_starting.fetch_add(1);
}

void RunningRunner::list(int pidfd) {
    for (std::size_t i = 0; i < running_pidfds.size(); ++i) {
        int expected = 0;
        if (running_pidfds[i].compare_exchange_strong(expected, pidfd + 1)) {
            slot_ = static_cast<int>(i);
            break;
        }
    }
    end_starting();
}

void RunningRunner::end_starting() {
    if (!starting_)
        return;
    starting_ = false;
    runners_starting.fetch_sub(1);
    // Restoring a mask this thread had a moment ago cannot fail; a signal
    // that came meanwhile was handled by another thread or is delivered now.
    (void)::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

RunningRunner::~RunningRunner() {
    end_starting();
    if (slot_ != -1)
        running_pidfds[static_cast<std::size_t>(slot_)].store(0);
}

}  // namespace qor_runtime
