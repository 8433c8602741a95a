/*
 * Parses unsigned decimal text and words the possible errors. One leading plus sign is stripped,
 * then digits accumulate until the text ends or an error stops the loop.
 */
#include "core/decimal.hpp"

#include <limits>

namespace qor {

std::variant<std::uint64_t, DecimalError> parse_decimal(std::string_view text) {
    if (text.empty())
        return DecimalError::empty;
    if (text.front() == '+')
        text.remove_prefix(1);
    // A lone "+" ends up here and counts as a bad digit, not as empty input.
    if (text.empty())
        return DecimalError::invalid_digit;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    // Digits are taken left to right; the first bad digit or the first
    // overflow decides the error, whatever follows.
    for (const char c : text) {
        if (c < '0' || c > '9')
            return DecimalError::invalid_digit;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since the product would wrap unnoticed. After
        // 1844674407370955161, a 5 just reaches the maximum and passes, while a 6 lowers the bound
        // to 1844674407370955160 and is refused.
        if (value > (max - digit) / 10)
            return DecimalError::too_large;
        value = value * 10 + digit;
    }
    return value;
}

std::string_view describe(DecimalError error) {
    switch (error) {
        case DecimalError::empty:
            return "cannot parse integer from empty string";
        case DecimalError::invalid_digit:
            return "invalid digit found in string";
        case DecimalError::too_large:
            break;
    }
    return "number too large to fit in target type";
}

}  // namespace qor
