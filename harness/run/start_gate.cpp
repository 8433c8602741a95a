#include "run/start_gate.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace qor {
namespace {

constexpr std::uint32_t closed = 0;
constexpr std::uint32_t opened = 1;
constexpr std::uint32_t sleeping = 2;

// About 40 us of polling (a pause is about 20 ns on the machines measured):
// the loop opens the gate after one write, which can wake the report's
// reader onto the main thread's processor first, while sleeping costs two
// system calls and two context switches. With 200 spins the gate cost 10,000
// trivial tests at 2 threads about 16 % of their time; with 2,000, about 5 %.
constexpr int spin_limit = 2000;

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

long futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value) {
    return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word),
                     operation | FUTEX_PRIVATE_FLAG, value, nullptr, nullptr, 0);
}

}  // namespace

void StartGate::open() {
    // A failed wake leaves the sleeper asleep for good; it cannot fail for a
    // private futex word of this process.
    if (state_.exchange(opened, std::memory_order_acq_rel) == sleeping)
        (void)futex(state_, FUTEX_WAKE, 1);
}

void StartGate::wait_until_open() {
    for (int spin = 0; spin < spin_limit; ++spin) {
        if (state_.load(std::memory_order_acquire) == opened)
            return;
        relax();
    }
    std::uint32_t expected = closed;
    if (!state_.compare_exchange_strong(expected, sleeping, std::memory_order_acq_rel) &&
        expected == opened)
        return;
    // Woken by `open`, by a signal, or never put to sleep because the word
    // changed first (EAGAIN): the state says which.
    while (state_.load(std::memory_order_acquire) != opened)
        (void)futex(state_, FUTEX_WAIT, sleeping);
}

}  // namespace qor
