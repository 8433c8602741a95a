// The tests of qor_sample.cpp written with GoogleTest, for the compile-time
// bench (bench/compile_time.sh).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks two small numeric functions, a counter class, and comparisons of doubles, strings and
// vectors. Each test builds its own data, so none depends on another having run first. A failed
// ASSERT ends its test at once, while a failed EXPECT is recorded and the test goes on.
std::uint64_t factorial(unsigned n) {
    return n <= 1 ? 1 : n * factorial(n - 1);
}

bool is_prime(int n) {
    if (n < 2)
        return false;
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
        // Tested before the decrement, so a throw leaves value_ at 0.
        if (value_ == 0)
            throw std::underflow_error("counter below zero");
        return value_--;
    }
    int value() const { return value_; }

  private:
    int value_ = 0;
};

}  // namespace

TEST(Arithmetic, FactorialOfZeroIsOne) {
    ASSERT_EQ(factorial(0), 1u);
}

TEST(Arithmetic, FactorialOfPositiveNumbers) {
    EXPECT_EQ(factorial(1), 1u);
    EXPECT_EQ(factorial(3), 6u);
    EXPECT_EQ(factorial(8), 40320u);
    EXPECT_GT(factorial(10), factorial(9));
}

TEST(Arithmetic, PrimesAreFound) {
    ASSERT_TRUE(!is_prime(-1));
    ASSERT_TRUE(!is_prime(0));
    ASSERT_TRUE(is_prime(2));
    ASSERT_TRUE(is_prime(23));
    // 21 is rejected at d = 3, which divides it evenly.
    EXPECT_NE(is_prime(21), true);
}

TEST(Arithmetic, RatiosAreClose) {
    EXPECT_NEAR(1.0 / 3.0, 0.3333, 1e-3);
    EXPECT_LT(0.1 + 0.2, 0.31);
    EXPECT_LE(2.0, 2.0);
    EXPECT_GE(3.5, 3.0);
}

TEST(Counting, CounterCountsUpAndDown) {
    Counter counter;
    ASSERT_EQ(counter.increment(), 0);
    ASSERT_EQ(counter.increment(), 1);
    // Both steps return the value from before the change: two increments leave 2, so this gives 2
    // and leaves 1.
    ASSERT_EQ(counter.decrement(), 2);
    ASSERT_EQ(counter.value(), 1);
}

TEST(Counting, CounterRefusesToGoBelowZero) {
    Counter counter;
    ASSERT_THROW(counter.decrement(), std::underflow_error);
}

TEST(Texts, StringsCompareByText) {
    const std::string greeting = "hello";
    ASSERT_EQ(greeting, "hello");
    EXPECT_NE(greeting, std::string("world"));
    EXPECT_EQ(greeting.size(), 5u);
}

TEST(Texts, VectorsCompareElementByElement) {
    const std::vector<int> tiles = {1, 2, 3};
    // The outer parentheses keep the commas of the braced list from splitting it into several
    // macro arguments.
    ASSERT_EQ(tiles, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(tiles.front(), 1);
}
