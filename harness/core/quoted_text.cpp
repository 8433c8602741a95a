#include "core/quoted_text.hpp"

#include <fmt/format.h>

#include "core/utf8.hpp"

namespace qor {
namespace {

bool in(char32_t c, char32_t first, char32_t last) {
    return c >= first && c <= last;
}

// Characters shown as escapes although they are valid text: controls,
// combining marks (they would attach to the quote or the previous character)
// and invisible format characters.
bool is_printable(char32_t c) {
    if (c < 0x20 || in(c, 0x7f, 0x9f))
        return false;
    if (in(c, 0x300, 0x36f) || in(c, 0x483, 0x489) || in(c, 0x591, 0x5bd) ||
        in(c, 0x1ab0, 0x1aff) || in(c, 0x1dc0, 0x1dff) || in(c, 0x20d0, 0x20ff) ||
        in(c, 0xfe00, 0xfe0f) || in(c, 0xfe20, 0xfe2f) || in(c, 0xe0100, 0xe01ef))
        return false;
    if (c == 0xad || in(c, 0x200b, 0x200f) || in(c, 0x2028, 0x202e) || in(c, 0x2060, 0x2064) ||
        c == 0xfeff || in(c, 0xe0000, 0xe007f))
        return false;
    return !in(c, 0xd800, 0xdfff) && c <= 0x10ffff;
}

}  // namespace

std::string quoted_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for_each_code_point(text, [&](char32_t c, std::string_view bytes) {
        switch (c) {
            case '\\':
                out += "\\\\";
                return;
            case '"':
                out += "\\\"";
                return;
            case '\t':
                out += "\\t";
                return;
            case '\r':
                out += "\\r";
                return;
            case '\n':
                out += "\\n";
                return;
            case '\0':
                out += "\\0";
                return;
            default:
                break;
        }
        if (c == replacement_character) {
            // An ill-formed subpart arrives as its raw bytes: write the character instead.
            out += "\xef\xbf\xbd";
        } else if (is_printable(c)) {
            out += bytes;
        } else {
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        }
    });
    out.push_back('"');
    return out;
}

}  // namespace qor
