/*
 * Chooses which tests take part in a run and supplies the numbers behind a shuffled order.
 * Filtering copies the kept tests in the order given and leaves the caller's table untouched. The
 * seed is the configured one or comes from the system clock, and later draws chain SipHash results
 * together with a hash of the test names.
 */
#include "cli/selection.hpp"

#include <chrono>
#include <string_view>

#include "cli/siphash.hpp"
#include "qor/panic.hpp"

namespace qor {
namespace {

bool matches(const std::string& name, const std::string& pattern, bool exact) {
    return exact ? name == pattern : name.find(pattern) != std::string::npos;
}

bool matches_any(const std::string& name, const std::vector<std::string>& patterns, bool exact) {
    for (const std::string& pattern : patterns) {
        if (matches(name, pattern, exact))
            return true;
    }
    return false;
}

// An empty filter list lets every test through, while an empty skip list drops none. When both
// filter lists are set, the name must match at least one pattern from each.
bool is_kept(const RunConfig& config, const TestMeta& meta) {
    if (!config.filters.empty() && !matches_any(meta.name, config.filters, config.exact_match))
        return false;
    if (!config.engine_filters.empty() &&
        !matches_any(meta.name, config.engine_filters, config.exact_match)) {
        return false;
    }
    if (matches_any(meta.name, config.skip_patterns, config.exact_match))
        return false;
    if (config.skip_expected_panics &&
        meta.panic_expectation.mode != PanicExpectation::Mode::none) {
        return false;
    }
    return config.ignored_mode != IgnoredMode::only || meta.ignored;
}

}  // namespace

std::vector<TestCase> select_tests(const RunConfig& config, std::span<const TestCase> tests) {
    std::vector<TestCase> selected;
    for (const TestCase& test : tests) {
        if (!is_kept(config, test.meta))
            continue;
        selected.push_back(test);
        // In skip mode an ignored test stays in the result, still marked; in the other modes its
        // copy loses the mark.
        if (config.ignored_mode != IgnoredMode::skip)
            selected.back().meta.ignored = false;
    }
    return selected;
}

// An explicit seed wins even when shuffling is not switched on.
std::optional<std::uint64_t> run_seed(const RunConfig& config) {
    if (config.shuffle_seed)
        return config.shuffle_seed;
    if (!config.shuffle)
        return std::nullopt;
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0)
        QOR_PANIC("Failed to get system time: the clock reads before 1970");
    // Whole seconds times 10^9 plus the nanoseconds of the second, wrapping at 2^64.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
    return static_cast<std::uint64_t>(seconds.count()) * 1'000'000'000ULL +
           static_cast<std::uint64_t>(nanos.count());
}

namespace detail {

// Each result becomes the next state, so the same starting state and names hash repeat the same
// sequence.
std::uint64_t ShuffleDraws::next() {
    SipHasher13 hasher;
    hasher.write_u64_le(state_);
    hasher.write_u64_le(names_hash_);
    state_ = hasher.finish();
    return state_;
}

std::uint64_t names_hash(const std::vector<const std::string*>& names) {
    SipHasher13 hasher;
    hasher.write_u64_le(names.size());
    for (const std::string* name : names) {
        hasher.write_u64_le(2);
        hasher.write(*name);
        // The explicit length is needed: built from the literal alone, the view would end at its
        // first zero byte.
        hasher.write(std::string_view("\xff\0\0\0\0\0\0\0\0", 9));
    }
    return hasher.finish();
}

}  // namespace detail
}  // namespace qor
