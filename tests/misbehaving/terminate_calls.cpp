// Tests that reach std::terminate: an exception thrown through a noexcept
// function, on the test's thread and on a thread it starts, and a
// std::thread destroyed while joinable. Each prints first, so that the
// captured output can be seen to survive the abort. Ignored: they end the
// process.
#include <stdexcept>
#include <thread>

#include "qor/print.hpp"
#include "qor/test.hpp"

namespace {

[[gnu::noinline]] void throw_runtime_error() {
    throw std::runtime_error("misbehaving: thrown through noexcept");
}

[[gnu::noinline]] void call_without_exceptions() noexcept {
    throw_runtime_error();
}

}  // namespace

QOR_TEST(terminate_through_noexcept, .ignore = "aborts the process") {
    qor::println("misbehaving: printed before std::terminate");
    call_without_exceptions();
}

QOR_TEST(terminate_on_started_thread, .ignore = "aborts the process") {
    std::thread started([] {
        qor::println("misbehaving: printed before std::terminate");
        call_without_exceptions();
    });
    started.join();
}

QOR_TEST(terminate_joinable_thread, .ignore = "aborts the process") {
    qor::println("misbehaving: printed before std::terminate");
    const std::thread never_joined([] {});
}
