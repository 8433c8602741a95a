// The sharding variables: which values name a shard, and the error line of
// each value that cannot be followed.
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "entry/shard_settings.hpp"

namespace {

// Builds by hand what reading a variable would give. The text is kept even when it does not parse,
// so "three" has a text without a value, while an unset variable has neither. The error messages
// depend on that difference.
qor::SettingValue<std::size_t> setting(std::optional<std::string> text) {
    qor::SettingValue<std::size_t> value{std::move(text), std::nullopt};
    // The text was moved into the result above, so it is read from there and not from the
    // parameter.
    if (value.text)
        value.value = qor::parse_size(*value.text);
    return value;
}

// "shard I of N", "whole run", or "error: MESSAGE".
std::string reading_of(std::optional<std::string> total, std::optional<std::string> index) {
    const qor::ShardReading reading =
        qor::shard_from_settings(setting(std::move(total)), setting(std::move(index)));
    // The error alternative is tested first, because std::get throws when the variant holds
    // another alternative than the one asked for.
    if (const auto* error = std::get_if<qor::ShardSettingError>(&reading))
        return "error: " + error->message;
    const auto& shard = std::get<std::optional<qor::Shard>>(reading);
    // An empty optional is a valid reading: no sharding was asked for.
    if (!shard)
        return "whole run";
    return "shard " + std::to_string(shard->index) + " of " + std::to_string(shard->total);
}

// Presence is checked first, and an empty text counts as set, so an empty total without an index
// is reported as a missing index. Then the total must be a positive number, and last the index
// must be below it: 6 of 7 passes, 3 of 3 does not. Messages quote the offending text unchanged,
// even a byte that is not UTF-8, but give the total as parsed, so "+3" appears as 3.
TEST(ShardFromSettings, GoodValuesAndTheErrorOfEachBadOne) {
    const std::nullopt_t unset = std::nullopt;
    const struct {
        std::optional<std::string> total;
        std::optional<std::string> index;
        std::string reading;
    } cases[] = {
        {unset, unset, "whole run"},
        {"1", "0", "shard 0 of 1"},
        {"7", "6", "shard 6 of 7"},
        {"+3", "02", "shard 2 of 3"},
        {"18446744073709551615", "18446744073709551614",
         "shard 18446744073709551614 of 18446744073709551615"},
        {"3", unset, "error: TEST_TOTAL_SHARDS is set but TEST_SHARD_INDEX is not"},
        {unset, "0", "error: TEST_SHARD_INDEX is set but TEST_TOTAL_SHARDS is not"},
        {"", unset, "error: TEST_TOTAL_SHARDS is set but TEST_SHARD_INDEX is not"},
        {"0", "0", "error: TEST_TOTAL_SHARDS is `0`, should be a positive integer"},
        {"", "0", "error: TEST_TOTAL_SHARDS is ``, should be a positive integer"},
        {"three", "0", "error: TEST_TOTAL_SHARDS is `three`, should be a positive integer"},
        {"-3", "0", "error: TEST_TOTAL_SHARDS is `-3`, should be a positive integer"},
        {" 3", "0", "error: TEST_TOTAL_SHARDS is ` 3`, should be a positive integer"},
        {"18446744073709551616", "0",
         "error: TEST_TOTAL_SHARDS is `18446744073709551616`, should be a positive integer"},
        {"3", "3",
         "error: TEST_SHARD_INDEX is `3`, should be a number less than TEST_TOTAL_SHARDS (3)"},
        {"3", "4",
         "error: TEST_SHARD_INDEX is `4`, should be a number less than TEST_TOTAL_SHARDS (3)"},
        {"3", "-1",
         "error: TEST_SHARD_INDEX is `-1`, should be a number less than TEST_TOTAL_SHARDS (3)"},
        {"3", "",
         "error: TEST_SHARD_INDEX is ``, should be a number less than TEST_TOTAL_SHARDS (3)"},
        {"3", "1.0",
         "error: TEST_SHARD_INDEX is `1.0`, should be a number less than TEST_TOTAL_SHARDS (3)"},
        {"+3", "\xff",
         "error: TEST_SHARD_INDEX is `\xff`, should be a number less than TEST_TOTAL_SHARDS (3)"},
    };
    for (const auto& c : cases) {
        // The word "unset" only labels an absent value in the failure output and is not passed to
        // the code under test.
        EXPECT_EQ(reading_of(c.total, c.index), c.reading)
            << "total " << c.total.value_or("unset") << ", index " << c.index.value_or("unset");
    }
}

}  // namespace
