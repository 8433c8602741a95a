// Splitting a run's selected tests into shards, one per process, so that
// every test runs in exactly one of them.
#pragma once

#include <vector>

#include "core/run_config.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! The tests of `selected` whose position in name order is congruent to
//! `shard.index` modulo `shard.total`, in the order of `selected`. Every
//! process that is given the same selection and a different index keeps a
//! different share; together the shards hold each test once, and their sizes
//! differ by at most one.
std::vector<TestCase> tests_of_shard(const Shard& shard, std::vector<TestCase> selected);

}  // namespace qor
