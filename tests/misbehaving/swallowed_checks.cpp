// Tests whose code catches the panic of a failed QOR_CHECK and goes on, and
// tests where that panic is the one they expect or hand back.
#include <future>

#include "qor/check.hpp"
#include "qor/panic.hpp"
#include "qor/print.hpp"
#include "qor/test.hpp"
#include "qor/thread.hpp"

QOR_TEST(swallowed_check_by_catch_all, .ignore = "fails on purpose") {
    try {
        QOR_CHECK_EQ(2 + 2, 5);
    } catch (...) {
        qor::println("misbehaving: caught the check's panic");
    }
}

QOR_TEST(swallowed_check_before_the_expected_panic, .ignore = "fails on purpose",
         .should_panic = "tile 7") {
    try {
        QOR_CHECK(false, "tile {} answered", 3);
    } catch (...) {
    }
    QOR_PANIC("misbehaving: tile 7 gone");
}

QOR_TEST(swallowed_check_from_a_future, .ignore = "fails on purpose") {
    auto result = std::async(std::launch::async, [] { QOR_CHECK_LT(3, 1); });
    try {
        result.get();
    } catch (...) {
        qor::println("misbehaving: the future held the check's panic");
    }
}

QOR_TEST(swallowed_check_is_the_expected_panic, .should_panic = "2 + 2 == 5") {
    QOR_CHECK_EQ(2 + 2, 5);
}

QOR_TEST(swallowed_check_handed_back_by_join) {
    qor::Thread worker([] { QOR_CHECK_EQ(2 + 2, 5); });
    QOR_CHECK(worker.join(), "the worker's check did not fail");
}
