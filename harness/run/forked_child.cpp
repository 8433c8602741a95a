#include "run/forked_child.hpp"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "panic/test_context.hpp"
#include "qor/panic.hpp"

namespace qor {
namespace {

// Process-wide by nature: set in a forked child only, by the fork handler,
// which can tell the child nothing else.
std::atomic<bool> forked_from_a_test{false};

void on_fork_in_child() {
    forked_from_a_test.store(true);
    // The child's copy of the test's context would keep its prints from
    // anyone: it prints where its process does.
    forget_test_context();
}

}  // namespace

void watch_for_forked_children() {
    // Registered once: a fork handler cannot be removed, and one is enough.
    static const bool registered = [] {
        if (::pthread_atfork(nullptr, nullptr, on_fork_in_child) != 0)
            QOR_PANIC("failed to register the fork handler");
        return true;
    }();
    (void)registered;
}

void end_if_forked_child(bool panicked) {
    if (!forked_from_a_test.load())
        return;
    // What the child handed to stdio must not be lost; a failure to flush
    // has no one left to report to.
    (void)std::fflush(nullptr);
    std::_Exit(panicked ? 101 : 0);
}

}  // namespace qor
