// 2,000 tests of 1 ms CPU each, written for the GoogleTest API: built once
// against the installed library and once against qor::gtest_main, so the
// bench compares the same source run both ways.
#include <gtest/gtest.h>

#include "cpu_burn.hpp"

namespace {

class Burn : public testing::TestWithParam<int> {};

TEST_P(Burn, OneMillisecond) {
    qor_bench::burn_one_millisecond();
    EXPECT_GE(GetParam(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tests, Burn, testing::Range(0, 2'000));

}  // namespace
