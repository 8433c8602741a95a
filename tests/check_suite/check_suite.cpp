// A suite of checks that fail in every way a user sees them fail: checks that
// record a failure and go on, exception checks and tolerance checks. Each
// failing test is ignored unless selected, so that a plain run passes.
#include <stdexcept>
#include <string>
#include <thread>

#include "qor/qor.hpp"

namespace {

int tiles_answering() {
    return 3;
}

void reset_tile(int tile) {
    if (tile > 8)
        throw std::out_of_range("tile " + std::to_string(tile) + " outside the grid");
}

}  // namespace

QOR_TEST(expect_failures_go_on, .ignore = "fails on purpose") {
    QOR_EXPECT_EQ(tiles_answering(), 4, "after reset");
    QOR_EXPECT(tiles_answering() > 5);
    qor::println("still running");
}

QOR_TEST(expect_failure_on_a_started_thread, .ignore = "fails on purpose") {
    qor::Thread worker("tile_worker", [] { QOR_EXPECT_LT(tiles_answering(), 2); });
    if (worker.join())
        QOR_PANIC("the worker panicked");
}

QOR_TEST(expect_failure_on_a_std_thread, .ignore = "fails on purpose") {
    std::thread worker([] { QOR_EXPECT_EQ(tiles_answering(), 7); });
    worker.join();
}

QOR_TEST(expect_failure_then_expected_panic, .ignore = "fails on purpose",
         .should_panic = "tile 9") {
    QOR_EXPECT_NE(tiles_answering(), 3);
    QOR_PANIC("tile 9 gone");
}

QOR_TEST(expect_failure_ends_a_should_panic_test, .ignore = "fails on purpose",
         .should_panic = true) {
    QOR_EXPECT_GE(tiles_answering(), 4);
}

QOR_TEST(check_throws_nothing_thrown, .ignore = "fails on purpose") {
    QOR_CHECK_THROWS(reset_tile(2), "tile {}", 2);
    qor::println("not reached");
}

QOR_TEST(expect_throws_another_type, .ignore = "fails on purpose") {
    QOR_EXPECT_THROWS_AS(reset_tile(9), std::invalid_argument);
    QOR_EXPECT_THROWS(reset_tile(1));
}

QOR_TEST(check_near_too_far, .ignore = "fails on purpose") {
    const double ratio = 0.52;
    QOR_CHECK_NEAR(ratio, 0.5, 1e-3);
}

QOR_TEST(expect_near_too_far, .ignore = "fails on purpose") {
    QOR_EXPECT_NEAR(10, 14, 3);
}

QOR_TEST(holding_checks_pass) {
    QOR_EXPECT_EQ(tiles_answering(), 3);
    QOR_EXPECT_THROWS_AS(reset_tile(9), std::out_of_range);
    QOR_CHECK_THROWS(reset_tile(10));
    QOR_EXPECT_NEAR(0.1 + 0.2, 0.3, 1e-12);
    qor::Thread worker([] { QOR_EXPECT_GT(tiles_answering(), 2); });
}
