// The standard capability names of the compiled terminfo format, in the order
// the format stores them: a capability's position in the file is its index here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qor {

inline constexpr std::size_t boolean_capability_count = 44;
inline constexpr std::size_t number_capability_count = 39;
inline constexpr std::size_t string_capability_count = 414;

extern const std::array<std::string_view, boolean_capability_count> boolean_capability_names;
extern const std::array<std::string_view, number_capability_count> number_capability_names;
extern const std::array<std::string_view, string_capability_count> string_capability_names;

}  // namespace qor
