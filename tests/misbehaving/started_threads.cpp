// Tests that print and panic on threads they start through the standard
// library and the C library rather than qor::Thread.
#include <pthread.h>

#include <future>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "qor/check.hpp"
#include "qor/panic.hpp"
#include "qor/print.hpp"
#include "qor/test.hpp"

namespace {

// Starts `entry` with pthread_create and waits for it.
void run_on_pthread(void* (*entry)(void*)) {
    pthread_t thread{};
    if (::pthread_create(&thread, nullptr, entry, nullptr) != 0)
        QOR_PANIC("misbehaving: pthread_create failed");
    // Neither entry function hands back a value, so the result is received only to satisfy the
    // join and is then dropped.
    void* result = nullptr;
    if (::pthread_join(thread, &result) != 0)
        QOR_PANIC("misbehaving: pthread_join failed");
}

void* print_from_pthread(void* /*unused*/) {
    std::cout << "misbehaving: from pthread_create" << std::endl;
    return nullptr;
}

void* panic_on_pthread(void* /*unused*/) {
    // No return statement is needed after this, as a panic never comes back to the caller.
    QOR_PANIC("misbehaving: panic on pthread_create");
}

}  // namespace

QOR_TEST(thread_output_is_captured) {
    // Each thread is joined, or its future waited for, before the next one starts, so the lines
    // come in a fixed order and none is printed after the test has ended.
    std::thread([] { qor::println("misbehaving: from std::thread"); }).join();
    std::jthread([] { qor::eprintln("misbehaving: from std::jthread"); }).join();
    // Without std::launch::async the library may defer the call and run it inside get(), on the
    // test's own thread.
    std::async(std::launch::async, [] { qor::println("misbehaving: from std::async"); }).get();
    run_on_pthread(print_from_pthread);
    std::thread([] {
        std::thread([] { qor::println("misbehaving: from a nested thread"); }).join();
    }).join();
}

QOR_TEST(thread_panics_fail_the_test, .ignore = "fails on purpose") {
    std::thread([] { QOR_PANIC("misbehaving: panic on std::thread"); }).join();
    std::jthread([] { QOR_CHECK_EQ(1 + 1, 3); }).join();
    run_on_pthread(panic_on_pthread);
    std::thread([] { throw std::runtime_error("misbehaving: thrown on std::thread"); }).join();
    // Reached only if all four threads above could be joined, the failures on them having ended
    // neither the process nor this test's body.
    qor::println("misbehaving: threads joined");
}

QOR_TEST(thread_async_exception_reaches_its_future) {
    auto result = std::async(std::launch::async,
                             [] { throw std::runtime_error("misbehaving: thrown in std::async"); });
    try {
        // The future stores what its task threw, and get() rethrows it here on the test's thread.
        result.get();
    } catch (const std::runtime_error& error) {
        qor::println("misbehaving: the future held: {}", error.what());
    }
}

QOR_TEST(thread_async_panic_fails_the_test, .ignore = "fails on purpose") {
    auto result =
        std::async(std::launch::async, [] { QOR_PANIC("misbehaving: panic in std::async"); });
    result.get();
}
