// Text inside the JSON event lines.
#pragma once

#include <string>
#include <string_view>

namespace qor {

//! The text with control characters, delete, double quote and backslash
//! escaped as JSON escapes (\n, \t, ..., \u001b, \u007f); every other byte,
//! including the bytes of non-ASCII characters and "/", unchanged.
std::string escape_json_text(std::string_view text);

}  // namespace qor
