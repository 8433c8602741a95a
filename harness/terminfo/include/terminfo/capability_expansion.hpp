// Expansion of parameterized terminal capabilities (terminfo(5)): a stack
// machine over signed 32-bit numbers driven by "%" sequences.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qor {

//! Why an expansion stopped, e.g. "stack is empty" or "unrecognized format option z".
struct ExpansionError {
    std::string text;
    bool operator==(const ExpansionError&) const = default;
};

//! The expanded bytes, or the error that stopped the expansion.
using Expansion = std::variant<std::string, ExpansionError>;

//! Expands `capability` with up to nine `parameters` (%p1 to %p9; missing
//! ones are 0, extra ones are ignored). Every expansion starts with an empty
//! stack and all variables at 0.
//!
//! Beyond the terminfo operators: string operations (%l, %s) always fail, as
//! there are no string values; division or remainder by zero fails; the most
//! negative number divided by -1 wraps like the other arithmetic; %p0 is a bad
//! parameter number; a width or precision of 65,535 or more fails as an
//! overflow, which keeps every expansion's size in proportion to its input;
//! a sequence cut off by the end of the capability ends the expansion quietly.
Expansion expand_capability(std::string_view capability,
                            std::span<const std::int32_t> parameters = {});

}  // namespace qor
