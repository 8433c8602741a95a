// Death tests: the statement runs in a child process that must end as
// expected.
#include <cassert>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "gtest/gtest.h"

namespace {

[[noreturn]] void crash_with(const char* message) {
    std::fprintf(stderr, "fatal: %s\n", message);
    std::abort();
}

[[noreturn]] void leave_with(int status) {
    std::fprintf(stderr, "leaving with %d\n", status);
    std::exit(status);
}

void check_positive(int value) {
    assert(value > 0);
    (void)value;
}

// The proof is also built without exceptions, where the test that throws is
// left out.
#ifdef __cpp_exceptions
void load_card(const char* name) {
    throw std::runtime_error(std::string("no card named ") + name);
}
#endif

bool exited_quietly(int wait_status) {
    return testing::ExitedWithCode(0)(wait_status);
}

TEST(CardDeathTest, EndsAsExpected) {
    EXPECT_DEATH(crash_with("card lost"), "card lost");
    ASSERT_DEATH(crash_with("tile 7 hung"), "tile [0-9]+ hung");
    EXPECT_DEATH(leave_with(3), "");
    EXPECT_EXIT(leave_with(4), testing::ExitedWithCode(4), "leaving with 4");
    ASSERT_EXIT(std::raise(SIGTERM), testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(std::exit(0), exited_quietly, "");
}

TEST(CardDeathTest, FailsFourTimes) {
    EXPECT_DEATH(std::exit(0), "");
    EXPECT_DEATH(crash_with("card lost"), "card found");
    EXPECT_EXIT(leave_with(5), testing::ExitedWithCode(4), "");
    EXPECT_EXIT(leave_with(1), testing::KilledBySignal(SIGKILL), "");
}

// Suites often set the style their death tests start in; here it changes nothing.
TEST(CardDeathTest, InTheStyleTheSuiteAsksFor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EQ(GTEST_FLAG_GET(death_test_style), "threadsafe");
    EXPECT_DEBUG_DEATH(check_positive(-1), "");
    EXPECT_EXIT(leave_with(2), testing::ExitedWithCode(2), "leaving");
    testing::GTEST_FLAG(death_test_style) = "fast";
}

#ifdef __cpp_exceptions
TEST(CardDeathTest, FailsTwiceWhenTheStatementThrows) {
    EXPECT_DEATH(load_card("q760"), "");
    EXPECT_EXIT(load_card("q761"), testing::ExitedWithCode(1), "");
}
#endif

TEST(CardDeathTest, FailsOnceStatementReturns) {
    ASSERT_DEATH(
        {
            int tile = 1;
            (void)tile;
        },
        "");
    ADD_FAILURE() << "not reached";
}

}  // namespace
