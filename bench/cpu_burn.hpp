// A test body's work: spins until the calling thread has used 1 ms of CPU.
#pragma once

#include <ctime>

namespace qor_bench {

inline long thread_cpu_nanoseconds() {
    timespec now{};
    // The thread clock cannot fail on Linux; a zero reading would only end the spin early.
    (void)::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1'000'000'000L + now.tv_nsec;
}

inline void burn_one_millisecond() {
    const long end = thread_cpu_nanoseconds() + 1'000'000L;
    volatile unsigned sink = 0;
    while (thread_cpu_nanoseconds() < end) {
        for (unsigned i = 0; i < 1000; ++i)
            sink = sink + i;
    }
}

}  // namespace qor_bench
