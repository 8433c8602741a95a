// The one number syntax of the command line and environment settings:
// an optional leading "+", then decimal digits only.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

namespace qor {

enum class DecimalError { empty, invalid_digit, too_large };

//! Parses `text` as an unsigned 64-bit number: an optional single "+", then
//! one or more digits (leading zeros allowed), nothing else.
std::variant<std::uint64_t, DecimalError> parse_decimal(std::string_view text);

//! "cannot parse integer from empty string", "invalid digit found in string"
//! or "number too large to fit in target type".
std::string_view describe(DecimalError error);

}  // namespace qor
