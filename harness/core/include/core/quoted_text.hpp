// The quoted form of a text, as failure messages and error descriptions show it.
#pragma once

#include <string>
#include <string_view>

namespace qor {

//! The text between double quotes: backslash, double quote, tab, carriage
//! return, line feed and NUL escaped; other non-printable characters (controls,
//! combining marks, invisible format characters) as \u{hex}; everything else,
//! non-ASCII included, unchanged. Invalid UTF-8 shows as U+FFFD.
std::string quoted_text(std::string_view text);

}  // namespace qor
