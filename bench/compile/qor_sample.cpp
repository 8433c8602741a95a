// One consumer's test file, written with the harness's checks: the compile-time
// bench (bench/compile_time.sh) times it against the same tests in gtest_sample.cpp.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "qor/qor.hpp"

namespace {

// Defines two numeric functions and a counter, then exercises them, along with comparisons of
// doubles, strings and vectors, through check macros. The helpers sit in an unnamed namespace,
// private to this file, and the tests in three named ones, by subject. Each test makes the objects
// it needs, so no state carries over between tests.
std::uint64_t factorial(unsigned n) {
    // The product fits 64 bits up to n = 20 and wraps beyond that.
    return n <= 1 ? 1 : n * factorial(n - 1);
}

bool is_prime(int n) {
    if (n < 2)
        return false;
    // A composite n has a divisor no greater than its square root, so 23 is tried with 2, 3 and 4
    // only, since 5 * 5 exceeds it.
    for (int d = 2; d * d <= n; ++d) {
        if (n % d == 0)
            return false;
    }
    return true;
}

class Counter {
  public:
    int increment() { return value_++; }
    int decrement() {
        if (value_ == 0)
            throw std::underflow_error("counter below zero");
        return value_--;
    }
    int value() const { return value_; }

  private:
    int value_ = 0;
};

}  // namespace

namespace arithmetic {

QOR_TEST(factorial_of_zero_is_one) {
    QOR_CHECK_EQ(factorial(0), 1u);
}

QOR_TEST(factorial_of_positive_numbers) {
    QOR_EXPECT_EQ(factorial(1), 1u);
    QOR_EXPECT_EQ(factorial(3), 6u);
    QOR_EXPECT_EQ(factorial(8), 40320u);
    QOR_EXPECT_GT(factorial(10), factorial(9));
}

QOR_TEST(primes_are_found) {
    QOR_CHECK(!is_prime(-1));
    QOR_CHECK(!is_prime(0));
    QOR_CHECK(is_prime(2));
    QOR_CHECK(is_prime(23));
    QOR_EXPECT_NE(is_prime(21), true);
}

QOR_TEST(ratios_are_close) {
    // The two differ by about 0.000033, well inside the tolerance of 0.001.
    QOR_EXPECT_NEAR(1.0 / 3.0, 0.3333, 1e-3);
    QOR_EXPECT_LT(0.1 + 0.2, 0.31);
    QOR_EXPECT_LE(2.0, 2.0);
    QOR_EXPECT_GE(3.5, 3.0);
}

}  // namespace arithmetic

namespace counting {

QOR_TEST(counter_counts_up_and_down) {
    Counter counter;
    QOR_CHECK_EQ(counter.increment(), 0);
    QOR_CHECK_EQ(counter.increment(), 1);
    QOR_CHECK_EQ(counter.decrement(), 2);
    QOR_CHECK_EQ(counter.value(), 1);
}

QOR_TEST(counter_refuses_to_go_below_zero) {
    Counter counter;
    QOR_CHECK_THROWS_AS(counter.decrement(), std::underflow_error);
}

}  // namespace counting

namespace texts {

QOR_TEST(strings_compare_by_text) {
    const std::string greeting = "hello";
    QOR_CHECK_EQ(greeting, "hello");
    QOR_EXPECT_NE(greeting, std::string("world"));
    QOR_EXPECT_EQ(greeting.size(), 5u);
}

QOR_TEST(vectors_compare_element_by_element) {
    const std::vector<int> tiles = {1, 2, 3};
    // Vectors are equal only when their sizes match and their elements agree in order.
    QOR_CHECK_EQ(tiles, (std::vector<int>{1, 2, 3}));
    QOR_EXPECT_EQ(tiles.front(), 1);
}

}  // namespace texts
