// Shuffle orders by seed, for the hardware suite's six names.
#include <gtest/gtest.h>

#include "cli/selection.hpp"
#include "hardware_names.hpp"

namespace {

// Carries just the meta member, which is enough for shuffle_order to work on.
struct Named {
    qor::TestMeta meta;
};

const std::vector<std::string>& names = qor_test::hardware_test_names;

// Shuffles the tests with the given 1-based numbers and returns their numbers in start order.
std::vector<int> order(std::uint64_t seed, const std::vector<int>& numbers) {
    // Numbers must lie between 1 and the number of names, as each is used as an index after
    // subtracting 1. The way back goes by name, so the names have to be distinct.
    std::vector<Named> tests;
    for (const int n : numbers)
        tests.push_back({qor::TestMeta{.name = names[static_cast<std::size_t>(n - 1)]}});
    qor::shuffle_order(seed, tests);
    std::vector<int> result;
    for (const Named& test : tests) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == test.meta.name)
                result.push_back(static_cast<int>(i + 1));
        }
    }
    return result;
}

// The order depends on what was selected, not only on the seed: seed 1 puts 1 before 6 before 2
// among all six, but gives 2, 1, 6 when only those three are shuffled. Filter first, then shuffle.
TEST(ShuffleOrder, KnownSeedsGiveKnownOrders) {
    const std::vector<int> all = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(order(0, all), (std::vector<int>{5, 3, 2, 6, 1, 4}));
    EXPECT_EQ(order(1, all), (std::vector<int>{1, 6, 5, 2, 4, 3}));
    EXPECT_EQ(order(42, all), (std::vector<int>{2, 3, 1, 5, 4, 6}));
    EXPECT_EQ(order(18446744073709551615ULL, all), (std::vector<int>{6, 3, 2, 4, 5, 1}));
    EXPECT_EQ(order(1, {1, 2, 6}), (std::vector<int>{2, 1, 6}));
    EXPECT_EQ(order(0, {1, 2, 6}), (std::vector<int>{1, 6, 2}));
}

// With fewer than two tests there is nothing to swap, whatever the seed.
TEST(ShuffleOrder, EmptyAndSingleSelectionsStay) {
    EXPECT_EQ(order(7, {}), std::vector<int>{});
    for (const std::uint64_t seed : {0ULL, 1ULL, 99ULL})
        EXPECT_EQ(order(seed, {4}), std::vector<int>{4});
}

}  // namespace
