// Laying out one option row of the help screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.hpp"

namespace qor {

//! Column where descriptions start (0-based), and the widest piece of a description line.
inline constexpr std::size_t help_description_column = 24;
inline constexpr std::size_t help_description_width = 54;

//! The description's lines wrapped greedily at `help_description_width`: runs of
//! whitespace become one space, lines without words are dropped, and a word
//! longer than the width stands alone.
std::vector<std::string> wrap_description(std::string_view description);

//! The option's row: its names and value hint, then its description from
//! column 24 (on the next line when the names reach that column), each
//! further piece on its own line at column 24; ends with a line feed.
std::string option_row(const OptionSpec& option);

}  // namespace qor
