// Tests that end or stall their process in every way a supervised run must
// survive, beside tests that pass and fail the ordinary way. All are ignored,
// so that a plain run of this suite is not disturbed; the supervision tests
// select them by exact name.
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "qor/panic.hpp"
#include "qor/print.hpp"
#include "qor/test.hpp"

namespace {

// Each frame keeps a buffer alive across the call, so the recursion cannot
// become a loop; `stop` is never reached by a stack of any real size.
std::size_t recurse(std::size_t depth, std::size_t stop) {
    if (depth == stop)
        return 0;
    volatile char frame[512];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    return recurse(depth + 1, stop) + static_cast<std::size_t>(frame[0]);
}

// A frame of its own, so that the stack of a hung test names where it hangs.
[[gnu::noinline]] void wait_for_a_card_that_never_answers() {
    while (true)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

struct PanicsWhenDestroyed {
    ~PanicsWhenDestroyed() { QOR_PANIC("misbehaving: destructor panicked"); }
};

}  // namespace

QOR_TEST(ender_dereferences_null, .ignore = "ends the process") {
    qor::println("misbehaving: printed before the null dereference");
    int* volatile nowhere = nullptr;
    *nowhere = 1;
}

QOR_TEST(ender_aborts, .ignore = "ends the process") {
    std::abort();
}

QOR_TEST(ender_exits_quietly, .ignore = "ends the process") {
    ::_exit(0);
}

QOR_TEST(ender_overflows_its_stack, .ignore = "ends the process") {
    const volatile std::size_t unreachable_depth = SIZE_MAX;
    (void)recurse(0, unreachable_depth);
}

QOR_TEST(ender_panics_in_destructor, .ignore = "ends the process") {
    qor::println("misbehaving: printed before the destructor");
    const PanicsWhenDestroyed guard;
}

QOR_TEST(ender_hangs, .ignore = "never ends") {
    qor::println("misbehaving: printed before the hang");
    wait_for_a_card_that_never_answers();
}

// Blocks every signal it can, so its stack cannot be asked for.
QOR_TEST(ender_hangs_deaf, .ignore = "never ends") {
    sigset_t all;
    sigfillset(&all);
    (void)::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    wait_for_a_card_that_never_answers();
}

QOR_TEST(ender_good_first, .ignore = "runs beside the process enders") {
    qor::println("misbehaving: the first good test printed this");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

QOR_TEST(ender_good_second, .ignore = "runs beside the process enders") {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

QOR_TEST(ender_good_third, .ignore = "runs beside the process enders") {}

QOR_TEST(ender_fails_plainly, .ignore = "runs beside the process enders") {
    qor::println("misbehaving: the plain failure printed this");
    QOR_PANIC("misbehaving: a plain failure");
}
