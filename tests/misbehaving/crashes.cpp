// Tests that crash the process with a fatal signal, for the report a crash
// leaves in a run. Each prints first, so that the report can be seen to show
// what the test printed. Ignored: each ends the process, so a run selects one
// of them (beside the tests that pass) by exact name.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "qor/print.hpp"
#include "qor/test.hpp"

QOR_TEST(crash_a_passes_first, .ignore = "runs beside the crashes") {
    qor::println("misbehaving: the passing test printed this");
}

QOR_TEST(crash_b_runs_beside, .ignore = "runs beside the crashes") {
    // Long enough to be running when its neighbour crashes, which ends it too.
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

QOR_TEST(crash_dereferences_null, .ignore = "crashes the process") {
    qor::println("misbehaving: printed before the null dereference");
    int* volatile nowhere = nullptr;
    *nowhere = 1;
}

QOR_TEST(crash_raises_sigsegv, .ignore = "crashes the process") {
    qor::println("misbehaving: printed before raising SIGSEGV");
    (void)std::raise(SIGSEGV);
}

QOR_TEST(crash_aborts, .ignore = "crashes the process") {
    qor::println("misbehaving: printed before abort");
    std::abort();
}

QOR_TEST(crash_frees_twice, .ignore = "crashes the process") {
    qor::println("misbehaving: printed before the double free");
    // Through a volatile pointer, so the compiler neither sees nor removes the second free.
    void* volatile block = std::malloc(32);
    std::free(block);
    std::free(block);
}

QOR_TEST(crash_frees_a_large_block_twice, .ignore = "crashes the process") {
    qor::println("misbehaving: printed before the large double free");
    // Too large for the per-thread cache: the C library finds the second free
    // while it holds its heap lock, which stays held as the process ends.
    void* volatile block = std::malloc(64 * 1024 - 64);
    void* volatile neighbour = std::malloc(64);
    std::free(block);
    std::free(block);
    std::free(neighbour);
}

QOR_TEST(crash_divides_by_zero, .ignore = "crashes the process") {
    qor::println("misbehaving: printed before the division by zero");
    // Both read at run time: the compiler can fold neither the division nor its check.
    const volatile int dividend = 7;
    const volatile int zero = 0;
    const int quotient = dividend / zero;
    qor::println("misbehaving: not reached {}", quotient);
}

QOR_TEST(crash_c_prints_a_lot, .ignore = "runs beside the crashes") {
    // A megabyte: more than a pipe holds, so a report that shows it waits for
    // a reader of standard output.
    const std::string line(63, '.');
    for (int count = 0; count < 16 * 1024; ++count)
        qor::println("{}", line);
}

QOR_TEST(crash_aborts_later, .ignore = "crashes the process") {
    // Late enough for its neighbour's report to be under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    qor::println("misbehaving: printed before the late abort");
    std::abort();
}

QOR_TEST(crash_later_on_a_detached_helper, .ignore = "crashes the process") {
    // The thread belongs to no test: it faults after this test has passed,
    // while its neighbour still runs.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int* volatile nowhere = nullptr;
        *nowhere = 1;
    }).detach();
}
