// Tests that end their own thread instead of returning from their body.
#include <pthread.h>

#include "qor/print.hpp"
#include "qor/test.hpp"

QOR_TEST(early_exit_by_posix_exit, .ignore = "fails on purpose") {
    qor::println("misbehaving: before pthread_exit");
    ::pthread_exit(nullptr);
}

QOR_TEST(early_exit_by_cancellation, .ignore = "fails on purpose") {
    qor::println("misbehaving: before the cancellation");
    // Under the default deferred type the request stays pending until pthread_testcancel acts on
    // it, so the last message appears only when the thread was not cancelled.
    if (::pthread_cancel(::pthread_self()) == 0)
        ::pthread_testcancel();
    qor::println("misbehaving: not cancelled");
}

QOR_TEST(early_exit_neighbour_passes, .ignore = "runs with the early exits") {
    qor::println("misbehaving: the neighbour ran");
}
