// The peer of value_listing_suite.cpp: one TEST_P over the same number of
// values, listed by GoogleTest.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

namespace {

std::size_t value_count() {
    const char* count = std::getenv("QOR_BENCH_VALUES");
    return count ? std::stoul(count) : 100'000;
}

class Listed : public testing::TestWithParam<std::size_t> {};

TEST_P(Listed, Value) {
    EXPECT_LT(GetParam(), value_count());
}

INSTANTIATE_TEST_SUITE_P(Values, Listed, testing::Range(std::size_t{0}, value_count()));

}  // namespace
