// Selecting tests: filters, skips, expected panics and ignored modes; the run seed.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/selection.hpp"
#include "hardware_names.hpp"

namespace {

using qor::IgnoredMode;
using qor::RunConfig;

// The hardware suite's table, numbered 1 to 6; all marked ignored.
std::vector<qor::TestCase> hardware_table() {
    // The same ignored mark on every entry means a missing "i" in a result can only come from the
    // selection clearing it.
    std::vector<qor::TestCase> table;
    for (const std::string& name : qor_test::hardware_test_names) {
        table.push_back({qor::TestMeta{.name = name,
                                       .ignored = true,
                                       .ignore_message = qor_test::hardware_ignore_reason,
                                       .kind = qor::TestKind::integration},
                         nullptr});
    }
    return table;
}

// The selected tests as their 1-based numbers in `table`, each followed by "i" when still marked
// ignored.
std::vector<std::string> selected(const RunConfig& config,
                                  const std::vector<qor::TestCase>& table) {
    // The outer loop follows the selection, so the result shows its order and would show a test
    // selected twice. Tests are matched back to the table by name, which therefore has to be
    // unique within it.
    std::vector<std::string> result;
    for (const qor::TestCase& test : qor::select_tests(config, table)) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i].meta.name == test.meta.name) {
                result.push_back(std::to_string(i + 1) + (test.meta.ignored ? "i" : ""));
            }
        }
    }
    return result;
}

// One row of a selection table: the configuration to apply and the result expected from
// selected(), in its number-and-mark notation.
struct SelectionCase {
    const char* what;
    RunConfig config;
    std::vector<std::string> kept;
};

// Filters widen each other and skips then take away: "graph" keeps 1, 2 and 6, adding "host"
// brings in 3, and test 2 matches both but appears once. Engine filters form a second group that
// must match as well: "graph" gives 1, 2, 6 and the engine's "host" or "randomized" gives 2, 3, 6,
// leaving 2 and 6. Exact matching applies to filters, skips and engine filters alike.
TEST(SelectTests, HardwareTableByFiltersSkipsAndIgnoredModes) {
    const auto table = hardware_table();
    const SelectionCase cases[] = {
        {"defaults keep all, still ignored", {}, {"1i", "2i", "3i", "4i", "5i", "6i"}},
        {"substring filter", {.filters = {"graph"}}, {"1i", "2i", "6i"}},
        {"any of several filters, once each, table order",
         {.filters = {"host", "graph"}},
         {"1i", "2i", "3i", "6i"}},
        {"remote tile", {.filters = {"remote_tile"}}, {"4i", "5i"}},
        {"exact filter needs the whole name",
         {.filters = {"remote_tile"}, .exact_match = true},
         {}},
        {"exact full name",
         {.filters = {"generated_remote_tile_d2h_runs_end_to_end"}, .exact_match = true},
         {"4i"}},
        {"case matters", {.filters = {"HOST"}}, {}},
        {"empty filter matches all", {.filters = {""}}, {"1i", "2i", "3i", "4i", "5i", "6i"}},
        {"filter then skip", {.filters = {"host"}, .skip_patterns = {"multi"}}, {"2i"}},
        {"skip alone", {.skip_patterns = {"d2h"}}, {"1i", "2i", "3i", "6i"}},
        {"exact skip needs the whole name",
         {.exact_match = true, .skip_patterns = {"d2h"}},
         {"1i", "2i", "3i", "4i", "5i", "6i"}},
        {"skip everything with the empty pattern", {.skip_patterns = {""}}, {}},
        {"no expected panics to exclude",
         {.skip_expected_panics = true},
         {"1i", "2i", "3i", "4i", "5i", "6i"}},
        {"only ignored clears marks",
         {.ignored_mode = IgnoredMode::only},
         {"1", "2", "3", "4", "5", "6"}},
        {"include ignored clears marks",
         {.ignored_mode = IgnoredMode::include},
         {"1", "2", "3", "4", "5", "6"}},
        {"bench does not change the selection",
         {.run_plain_tests = false, .run_benchmarks = true},
         {"1i", "2i", "3i", "4i", "5i", "6i"}},
        {"filter with only ignored",
         {.filters = {"randomized"}, .ignored_mode = IgnoredMode::only},
         {"6"}},
        {"engine filters alone", {.engine_filters = {"host", "d2h"}}, {"2i", "3i", "4i", "5i"}},
        {"engine filters narrow the command line's",
         {.filters = {"graph"}, .engine_filters = {"host", "randomized"}},
         {"2i", "6i"}},
        {"engine filters match exactly with --exact",
         {.exact_match = true,
          .engine_filters = {"remote_tile", "generated_remote_tile_d2h_runs_end_to_end"}},
         {"4i"}},
    };
    for (const SelectionCase& c : cases) {
        // Names the row in a failure message; EXPECT lets the remaining rows run after a mismatch.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(selected(c.config, table), c.kept);
    }
}

// Covers the four combinations of ignored mark and expected panic, which the hardware table
// cannot, as all its entries are ignored and none expects a panic.
TEST(SelectTests, MixedTableByExpectedPanicsAndIgnoredModes) {
    const std::vector<qor::TestCase> table = {
        {qor::TestMeta{.name = "a_plain"}, nullptr},
        {qor::TestMeta{.name = "b_ignored", .ignored = true}, nullptr},
        {qor::TestMeta{.name = "c_panics", .panic_expectation = qor::PanicExpectation::any()},
         nullptr},
        {qor::TestMeta{.name = "d_panics_with",
                       .ignored = true,
                       .panic_expectation = qor::PanicExpectation::with_substring("")},
         nullptr},
    };
    // Excluding expected panics removes 3 and 4, with either kind of expectation. Under the only
    // mode, 1 then goes for lack of a mark, so just 2 is left, its mark cleared. The include mode
    // drops nothing but clears the marks too.
    const SelectionCase cases[] = {
        {"skip mode keeps marks", {}, {"1", "2i", "3", "4i"}},
        {"only drops the unmarked", {.ignored_mode = IgnoredMode::only}, {"2", "4"}},
        {"include runs all", {.ignored_mode = IgnoredMode::include}, {"1", "2", "3", "4"}},
        {"expected panics left out, whatever their text",
         {.skip_expected_panics = true},
         {"1", "2i"}},
        {"expected panics left out before the ignored mode",
         {.skip_expected_panics = true, .ignored_mode = IgnoredMode::only},
         {"2"}},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(selected(c.config, table), c.kept);
    }
}

// A configured seed is returned even when shuffle is off, and 0 counts as configured, so presence
// has to be tested on the optional and not on its value. The largest 64-bit value must come
// through unchanged.
TEST(RunSeed, ConfiguredSeedWinsAndNoShuffleMeansNoSeed) {
    EXPECT_EQ(qor::run_seed({}), std::nullopt);
    EXPECT_EQ(qor::run_seed({.shuffle_seed = 0}), 0u);
    EXPECT_EQ(qor::run_seed({.shuffle = true, .shuffle_seed = 18446744073709551615ULL}),
              18446744073709551615ULL);
}

// The drawn seed cannot be predicted, so it is bracketed between two readings of the clock taken
// around the call. This needs the same clock and unit as run_seed uses, and a wall clock that is
// not set back in between.
TEST(RunSeed, ShuffleWithoutSeedDrawsNanosecondsOfTheWallClock) {
    const auto nanoseconds_now = [] {
        // The cast to nanoseconds is needed because the tick of system_clock differs between
        // standard libraries.
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    };
    const std::uint64_t before = nanoseconds_now();
    const std::optional<std::uint64_t> seed = qor::run_seed({.shuffle = true});
    const std::uint64_t after = nanoseconds_now();
    // Has to stop the test when there is no seed, since the comparisons below dereference the
    // optional.
    ASSERT_TRUE(seed.has_value());
    EXPECT_GE(*seed, before);
    EXPECT_LE(*seed, after);
}

}  // namespace
