// A test that starts a thread with the smallest stack a thread can have and
// panics on it, with backtraces asked for: the report must fit that stack.
#include <pthread.h>

#include "qor/panic.hpp"
#include "qor/print.hpp"
#include "qor/test.hpp"

namespace {

constexpr std::size_t small_stack_size = 16 * 1024;

void* panic_on_small_stack(void* /*unused*/) {
    QOR_PANIC("misbehaving: panic on a 16 KiB stack");
}

}  // namespace

QOR_TEST(panic_on_small_stack_thread, .ignore = "fails on purpose") {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0 ||
        ::pthread_attr_setstacksize(&attributes, small_stack_size) != 0)
        QOR_PANIC("misbehaving: cannot ask for a small stack");
    pthread_t thread{};
    if (::pthread_create(&thread, &attributes, panic_on_small_stack, nullptr) != 0)
        QOR_PANIC("misbehaving: pthread_create failed");
    (void)::pthread_attr_destroy(&attributes);
    (void)::pthread_join(thread, nullptr);
    QOR_PANIC("misbehaving: the small-stack thread has ended");
}
