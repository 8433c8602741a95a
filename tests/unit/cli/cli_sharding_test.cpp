// Splitting a selection into shards: each test in exactly one shard, shares
// by position in name order, whatever order the selection is in.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/sharding.hpp"

namespace {

// Only the name is filled in and the body stays null, which is enough because these tests are
// split into shards but not run.
std::vector<qor::TestCase> tests_named(const std::vector<std::string>& names) {
    std::vector<qor::TestCase> tests;
    for (const std::string& name : names)
        tests.push_back({qor::TestMeta{.name = name}, nullptr});
    return tests;
}

std::vector<std::string> names_of(const std::vector<qor::TestCase>& tests) {
    std::vector<std::string> names;
    for (const qor::TestCase& test : tests)
        names.push_back(test.meta.name);
    return names;
}

// Runs one split from names to names. `index` counts from 0, so the shards of a total of 3 are 0,
// 1 and 2.
std::vector<std::string> shard_names(std::size_t index, std::size_t total,
                                     const std::vector<std::string>& selection) {
    return names_of(qor::tests_of_shard({.index = index, .total = total}, tests_named(selection)));
}

TEST(TestsOfShard, TakesPositionsInNameOrderAndKeepsSelectionOrder) {
    // In name order a, b, c, d, e have positions 0 to 4. Shard 0 of 2 takes positions 0, 2 and 4,
    // which are a, c and e, and returns them in selection order: c, a, e. Shard 5 of 7 finds no
    // position 5 and stays empty.
    const std::vector<std::string> selection = {"c", "a", "e", "b", "d"};
    const struct {
        std::size_t index;
        std::size_t total;
        std::vector<std::string> kept;
    } cases[] = {
        {0, 1, {"c", "a", "e", "b", "d"}},
        {0, 2, {"c", "a", "e"}},
        {1, 2, {"b", "d"}},
        {0, 3, {"a", "d"}},
        {1, 3, {"e", "b"}},
        {2, 3, {"c"}},
        {4, 5, {"e"}},
        {5, 7, {}},
        {6, 7, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shard_names(c.index, c.total, selection), c.kept)
            << "shard " << c.index << " of " << c.total;
    }
}

TEST(TestsOfShard, NamesCompareAsBytes) {
    // Upper case and bytes above 0x7f sort as unsigned bytes: "B" < "a" < "\xc3\xa9".
    const std::vector<std::string> selection = {"\xc3\xa9", "a", "B"};
    // With three names and three shards each share is a single name, so the shard's index is the
    // position that the name sorted to.
    EXPECT_EQ(shard_names(0, 3, selection), std::vector<std::string>{"B"});
    EXPECT_EQ(shard_names(1, 3, selection), std::vector<std::string>{"a"});
    EXPECT_EQ(shard_names(2, 3, selection), std::vector<std::string>{"\xc3\xa9"});
}

TEST(TestsOfShard, SameSharesWhateverTheSelectionOrder) {
    // Eight names in three shards give t0, t3, t6, then t1, t4, t7, then t2, t5.
    std::vector<std::string> sorted = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};
    std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
    for (std::size_t index = 0; index < 3; ++index) {
        std::vector<std::string> from_sorted = shard_names(index, 3, sorted);
        std::vector<std::string> from_reversed = shard_names(index, 3, reversed);
        // The reversed selection yields its share in reversed order, so only the sorted contents
        // can be compared.
        std::sort(from_reversed.begin(), from_reversed.end());
        EXPECT_EQ(from_sorted, from_reversed) << "shard " << index;
    }
}

TEST(TestsOfShard, SharesAreDisjointCompleteAndEven) {
    // Size 0 covers the empty selection, and sizes below `total` leave some shards empty.
    for (std::size_t size = 0; size <= 20; ++size) {
        // The index at the end keeps the names distinct where the first number repeats: for size
        // 4, `(i * 7) % 7` is 0 for each of them.
        std::vector<std::string> selection;
        // Selection order unlike name order, so positions cannot be taken from it by mistake.
        for (std::size_t i = 0; i < size; ++i)
            selection.push_back("test_" + std::to_string((i * 7) % (size + 3)) + "_" +
                                std::to_string(i));
        for (std::size_t total = 1; total <= 8; ++total) {
            // A multiset, because a plain set would hide a test that landed in two shards.
            std::multiset<std::string> union_of_shards;
            // The extremes start at opposite ends, so the first shard replaces them or equals
            // them.
            std::size_t smallest = size;
            std::size_t largest = 0;
            for (std::size_t index = 0; index < total; ++index) {
                const std::vector<std::string> shard = shard_names(index, total, selection);
                union_of_shards.insert(shard.begin(), shard.end());
                smallest = std::min(smallest, shard.size());
                largest = std::max(largest, shard.size());
            }
            EXPECT_EQ(union_of_shards,
                      std::multiset<std::string>(selection.begin(), selection.end()))
                << size << " tests in " << total << " shards";
            // At least one shard was measured, so the unsigned difference cannot wrap. For
            // example, 20 tests in 8 shards make four shares of 3 and four of 2.
            EXPECT_LE(largest - smallest, 1u) << size << " tests in " << total << " shards";
        }
    }
}

}  // namespace
