// One test over QOR_BENCH_VALUES values (default 100,000), registered when
// the program starts: what bench/driver.cpp lists with --list against the
// same values of a GoogleTest TEST_P (gtest_value_listing_suite.cpp).
#include <cstddef>
#include <cstdlib>
#include <string>

#include "qor/qor.hpp"

namespace {

std::size_t value_count() {
    const char* count = std::getenv("QOR_BENCH_VALUES");
    return count ? std::stoul(count) : 100'000;
}

QOR_VALUE_TEST(listed, value, qor::range(std::size_t{0}, value_count())) {
    QOR_CHECK(value < value_count());
}

}  // namespace
