// Which tests take part in a run or listing, and in which order they start.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/run_config.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! The tests kept by the filters (the engine's too), skip patterns, expected-panic exclusion and
//! ignored mode, in table order. Tests kept to run have their `ignored` flag cleared.
std::vector<TestCase> select_tests(const RunConfig& config, std::span<const TestCase> tests);

//! The shuffle seed of a run: the configured seed, else the wall clock in
//! nanoseconds when shuffling is on, else nothing.
std::optional<std::uint64_t> run_seed(const RunConfig& config);

//! Permutes `tests` by `seed`; the permutation depends on the names and their number.
template <typename Test>
void shuffle_order(std::uint64_t seed, std::vector<Test>& tests);

// --- implementation

namespace detail {
//! Index to swap with position `i` for each draw of the shuffle, given the names in current order.
class ShuffleDraws {
  public:
    ShuffleDraws(std::uint64_t seed, std::uint64_t names_hash)
        : state_(seed), names_hash_(names_hash) {}
    std::uint64_t next();

  private:
    std::uint64_t state_;
    std::uint64_t names_hash_;
};
std::uint64_t names_hash(const std::vector<const std::string*>& names);
}  // namespace detail

template <typename Test>
void shuffle_order(std::uint64_t seed, std::vector<Test>& tests) {
    std::vector<const std::string*> names;
    names.reserve(tests.size());
    for (const Test& test : tests)
        names.push_back(&test.meta.name);
    detail::ShuffleDraws draws(seed, detail::names_hash(names));
    const std::size_t n = tests.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t draw = draws.next();
        const std::size_t j = i + static_cast<std::size_t>(draw % (n - i));
        std::swap(tests[i], tests[j]);
    }
}

}  // namespace qor
