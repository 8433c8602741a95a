/*
 * Converts wide text to UTF-8 one code point at a time, the size of the value choosing between one
 * and four bytes.
 */
#include <cstdint>
#include <string>
#include <string_view>

#include "gtest/compat/message.hpp"

namespace testing::detail {

// wchar_t holds a code point on this platform; one that is no character
// (a surrogate, or past U+10FFFF) becomes U+FFFD.
std::string narrow_text(const wchar_t* text, std::size_t size) {
    std::string narrow;
    narrow.reserve(size);
    for (const wchar_t wide : std::wstring_view(text, size)) {
        // The unsigned type turns a negative wchar_t into a huge value, which the range test then
        // catches.
        auto code = static_cast<std::uint32_t>(wide);
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            code = 0xFFFD;
        if (code < 0x80) {
            narrow += static_cast<char>(code);
        } else if (code < 0x800) {
            // The lead byte holds the top bits and each following byte six more: U+00E9 gives C3
            // A9, and in the branches below U+20AC gives E2 82 AC and U+1F600 gives F0 9F 98 80.
            narrow += static_cast<char>(0xC0 | (code >> 6));
            narrow += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            narrow += static_cast<char>(0xE0 | (code >> 12));
            narrow += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            narrow += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            narrow += static_cast<char>(0xF0 | (code >> 18));
            narrow += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            narrow += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            narrow += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return narrow;
}

}  // namespace testing::detail
