// The hardware suite's own settings: the runner time limit's text.
#include "suite_settings.hpp"

#include <chrono>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace {

// Only digits are accepted: no sign, space, fraction or unit. Leading zeros do not change the
// value, so "007" is 7 seconds. The range runs from 1 to 4294967295, the largest 32-bit number,
// and one more is refused.
TEST(SuiteSettings, WholeSecondsTakeDecimalDigitsFromOneUp) {
    using std::chrono::seconds;
    const struct {
        std::string_view text;
        std::optional<seconds> limit;
    } cases[] = {
        {"1", seconds(1)},    {"30", seconds(30)},
        {"007", seconds(7)},  {"4294967295", seconds(4294967295)},
        {"0", std::nullopt},  {"4294967296", std::nullopt},
        {"", std::nullopt},   {"-1", std::nullopt},
        {"+1", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt}, {"1.5", std::nullopt},
        {"1s", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        // The quotes make leading and trailing spaces visible in a failure.
        EXPECT_EQ(qor_runtime::parse_whole_seconds(c.text), c.limit) << '"' << c.text << '"';
    }
}

}  // namespace
