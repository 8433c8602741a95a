// Reading environment settings: unset, valid and invalid values, and how bytes that are not UTF-8
// count.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_test_support.hpp"
#include "core/settings.hpp"

namespace {

// A variable of no setting of the harness, so the cases cannot disturb it.
constexpr const char* variable = "QOR_SETTINGS_TEST_VALUE";

// An absent text and an absent value mean different things. "twelve" has a text but no value and
// is invalid, whereas an unset variable has neither and is not invalid. Bytes that are not UTF-8
// look like an unset variable under utf8_only, but are kept as text under any.
struct ReadCase {
    const char* label;
    std::optional<std::string> set_to;  //!< nothing: unset
    qor::SettingBytes bytes;
    std::optional<std::string> text;
    std::optional<std::size_t> value;
    bool invalid;
};

TEST(ReadSetting, GivesTheTextAndTheParsedValue) {
    const ReadCase cases[] = {
        {"unset", std::nullopt, qor::SettingBytes::utf8_only, std::nullopt, std::nullopt, false},
        {"a count", "+12", qor::SettingBytes::utf8_only, "+12", 12, false},
        {"zero is not a count", "0", qor::SettingBytes::utf8_only, "0", std::nullopt, true},
        {"not a number", "twelve", qor::SettingBytes::utf8_only, "twelve", std::nullopt, true},
        {"not UTF-8, where UTF-8 is required", "\xff", qor::SettingBytes::utf8_only, std::nullopt,
         std::nullopt, false},
        {"not UTF-8, taken as it is", "\xff", qor::SettingBytes::any, "\xff", std::nullopt, true},
    };
    for (const ReadCase& c : cases) {
        cli_test::ScopedEnvironment environment;
        // The unset case removes the variable explicitly, since the surrounding environment might
        // hold it.
        if (c.set_to)
            environment.set(variable, *c.set_to);
        else
            environment.unset(variable);
        // The parser decides what is invalid: this one takes "+12" as 12 and refuses zero.
        const qor::Setting<std::size_t> setting{variable, c.bytes, qor::parse_thread_count};
        const qor::SettingValue<std::size_t> read = qor::read_setting(setting);
        EXPECT_EQ(read.text, c.text) << c.label;
        EXPECT_EQ(read.value, c.value) << c.label;
        EXPECT_EQ(read.is_invalid(), c.invalid) << c.label;
    }
}

// The comparison is with the exact text "0", so "00", "off" and even an empty value switch on.
TEST(ParseSwitch, OnlyZeroIsOff) {
    EXPECT_EQ(qor::parse_switch("0"), false);
    for (const char* on : {"", "1", "00", "yes", "off"})
        EXPECT_EQ(qor::parse_switch(on), true) << '"' << on << '"';
}

// Zero is a valid size here, unlike for a thread count. The upper bound is the largest 64-bit
// number, and one more is refused instead of wrapping to zero.
TEST(ParseSize, RejectsWhatIsNotADecimalSize) {
    EXPECT_EQ(qor::parse_size("+0"), 0u);
    EXPECT_EQ(qor::parse_size("18446744073709551615"), 18446744073709551615u);
    for (const char* bad : {"", "-1", " 1", "1k", "18446744073709551616"})
        EXPECT_EQ(qor::parse_size(bad), std::nullopt) << '"' << bad << '"';
}

TEST(ParseNameList, SplitsAtCommasAndDropsEmptyItems) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(qor::parse_name_list("host"), Names{"host"});
    // Only commas separate, so the colons and the trailing space stay in the names. The extra
    // parentheses keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(qor::parse_name_list("a::b,host ,c"), (Names{"a::b", "host ", "c"}));
    EXPECT_EQ(qor::parse_name_list(",a,,b,"), (Names{"a", "b"}));
    EXPECT_EQ(qor::parse_name_list(""), Names{});
    EXPECT_EQ(qor::parse_name_list(",,"), Names{});
}

}  // namespace
