// Trimming white space from the ends of a text.
#pragma once

#include <string_view>

namespace qor {

//! `text` without leading and trailing blanks, tabs, line feeds, carriage
//! returns, form feeds and vertical tabs.
std::string_view trim_white_space(std::string_view text);

}  // namespace qor
