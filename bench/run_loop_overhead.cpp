// Per-test overhead of the run loop on trivial tests, against the floor of
// creating and joining one named thread with a 2 MiB stack per test.
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "run/run_loop.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Serves as loop bound, as divisor of the per-test times and as the number of results a run must
// report.
constexpr std::size_t test_count = 10'000;
constexpr std::size_t stack_size = 2 * 1024 * 1024;

void trivial_body() {}

// Naming itself is part of the measured floor. The name has 12 characters; Linux allows 15 plus
// the terminating null.
void* named_thread_main(void*) {
    (void)::pthread_setname_np(::pthread_self(), "bench_thread");
    return nullptr;
}

// The conversion to a floating-point count comes before the division, so fractions survive: 250 ms
// over 10,000 tests gives 25 us.
double microseconds_per_test(Clock::duration elapsed) {
    return std::chrono::duration<double, std::micro>(elapsed).count() / test_count;
}

// Creates and joins one thread at a time, so no two of them overlap. Returns microseconds per
// thread, or -1 when a pthread call fails.
double bare_thread_create_join() {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0 ||
        ::pthread_attr_setstacksize(&attributes, stack_size) != 0) {
        std::perror("pthread_attr");
        return -1;
    }
    // The attributes are set up before the clock starts and destroyed after it stops, since they
    // are shared by all the threads and are no per-test cost.
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < test_count; ++i) {
        pthread_t thread;
        if (::pthread_create(&thread, &attributes, named_thread_main, nullptr) != 0 ||
            ::pthread_join(thread, nullptr) != 0) {
            std::perror("pthread_create/join");
            return -1;
        }
    }
    const Clock::duration elapsed = Clock::now() - start;
    (void)::pthread_attr_destroy(&attributes);
    return microseconds_per_test(elapsed);
}

// Times one whole run over `tests`, which must hold exactly `test_count` entries, and returns
// microseconds per test, or -1 on failure.
double run_loop_per_test(std::size_t threads, const std::vector<qor::TestCase>& tests) {
    qor::RunConfig config;
    config.thread_count = threads;
    std::size_t results = 0;
    const Clock::time_point start = Clock::now();
    const qor::IoStatus status = qor::run_loop(config, tests, [&](qor::RunEvent event) {
        // Other events are passed over. The counter has no lock, so it relies on run_loop making
        // these calls one at a time.
        if (std::holds_alternative<qor::RunEvent::Result>(event.value))
            ++results;
        return qor::IoStatus{};
    });
    const Clock::duration elapsed = Clock::now() - start;
    // A run that stopped early would look fast, so a time is given only when the status is good
    // and every test has reported a result.
    if (!status || results != test_count) {
        std::fprintf(stderr, "run loop reported %zu of %zu results\n", results, test_count);
        return -1;
    }
    return microseconds_per_test(elapsed);
}

}  // namespace

int main() {
    std::vector<qor::TestCase> tests;
    tests.reserve(test_count);
    // Built once and outside the timed parts; both run_loop measurements use this same table.
    for (std::size_t i = 0; i < test_count; ++i) {
        tests.push_back({qor::TestMeta{.name = "trivial_test_" + std::to_string(i)}, trivial_body});
    }
    // A measurement that failed shows as -1.00, and the ones after it still run.
    std::printf("bare pthread create+join (named, 2 MiB): %8.2f us/test\n",
                bare_thread_create_join());
    std::printf("run_loop, 1 thread:                      %8.2f us/test\n",
                run_loop_per_test(1, tests));
    std::printf("run_loop, 4 threads:                     %8.2f us/test\n",
                run_loop_per_test(4, tests));
    return 0;
}
