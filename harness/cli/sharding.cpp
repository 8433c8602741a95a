#include "cli/sharding.hpp"

#include <algorithm>
#include <numeric>

namespace qor {

std::vector<TestCase> tests_of_shard(const Shard& shard, std::vector<TestCase> selected) {
    // Positions are taken in name order, not selection order, so the split
    // does not depend on how the suite's table happens to be ordered.
    // Equal names keep their selection order, which every shard sees alike.
    std::vector<std::size_t> by_name(selected.size());
    std::iota(by_name.begin(), by_name.end(), std::size_t{0});
    std::stable_sort(by_name.begin(), by_name.end(), [&](std::size_t left, std::size_t right) {
        return selected[left].meta.name < selected[right].meta.name;
    });
    std::vector<bool> kept(selected.size(), false);
    for (std::size_t position = 0; position < by_name.size(); ++position) {
        if (position % shard.total == shard.index)
            kept[by_name[position]] = true;
    }
    std::vector<TestCase> shard_tests;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (kept[i])
            shard_tests.push_back(std::move(selected[i]));
    }
    return shard_tests;
}

}  // namespace qor
