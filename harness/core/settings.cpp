/*
 * Fetches settings from the environment and turns their text into typed values. An empty optional
 * means no usable value: the variable is unset or its bytes are refused, or a parser rejects the
 * text. The number parsers build on one another, each narrowing what the one before accepts.
 */
#include "core/settings.hpp"

#include <cstdlib>
#include <limits>
#include <variant>

#include "core/decimal.hpp"
#include "core/utf8.hpp"

namespace qor {

std::optional<std::string> environment_text(std::string_view name, SettingBytes bytes) {
    // getenv needs a terminating null, which a string_view does not promise.
    const std::string terminated(name);
    const char* value = std::getenv(terminated.c_str());
    if (value == nullptr || (bytes == SettingBytes::utf8_only && !is_valid_utf8(value)))
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> parse_text(std::string_view text) {
    return std::string(text);
}

std::optional<bool> parse_switch(std::string_view text) {
    // Only the exact text "0" is off; an empty text, "00" and "false" are all on.
    return text != "0";
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
    const auto parsed = parse_decimal(text);
    if (const auto* number = std::get_if<std::uint64_t>(&parsed))
        return *number;
    return std::nullopt;
}

std::optional<std::size_t> parse_size(std::string_view text) {
    const std::optional<std::uint64_t> number = parse_number(text);
    if (!number || *number > std::numeric_limits<std::size_t>::max())
        return std::nullopt;
    return static_cast<std::size_t>(*number);
}

std::optional<std::vector<std::string>> parse_name_list(std::string_view text) {
    std::vector<std::string> names;
    while (true) {
        // Empty entries are dropped: "a,,b," gives a and b. At the last entry comma is npos, and
        // substr takes the rest.
        const std::size_t comma = text.find(',');
        if (!text.substr(0, comma).empty())
            names.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return names;
        text.remove_prefix(comma + 1);
    }
}

std::optional<std::size_t> parse_thread_count(std::string_view text) {
    const std::optional<std::size_t> count = parse_size(text);
    // An empty optional does not equal 0, so rejected text reaches the last return and stays
    // empty.
    if (count == 0u)
        return std::nullopt;
    return count;
}

std::optional<TestIsolation> parse_test_isolation(std::string_view text) {
    if (text == "thread")
        return TestIsolation::in_process;
    if (text == "process")
        return TestIsolation::process;
    return std::nullopt;
}

}  // namespace qor
