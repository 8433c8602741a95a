/*
 * Turns values into the text that failure messages show: strings and characters quoted, addresses
 * in hexadecimal, numbers as {fmt} writes them, and a type's name cut out of a compiler's function
 * signature. The functions share no state, and each returns a new string.
 */
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "gtest/compat/printer.hpp"

namespace testing::detail {

std::string quoted_text(const char* text, std::size_t size) {
    // The size bounds the view, so the text needs no terminator and a null character inside it
    // does not end it.
    return fmt::format("{:?}", std::string_view(text, size));
}

std::string quoted_wide_text(const wchar_t* text, std::size_t size) {
    std::string shown = "L\"";
    for (std::size_t i = 0; i < size; ++i) {
        const auto code = static_cast<std::uint32_t>(text[i]);
        shown += code < 0x80 ? std::string(1, static_cast<char>(code))
                             : "\\u{" + std::to_string(code) + "}";
    }
    return shown + "\"";
}

std::string quoted_character(char character) {
    return fmt::format("{:?}", character);
}

std::string address_text(const void* address) {
    if (address == nullptr)
        return "nullptr";
    return fmt::format("{:#x}", reinterpret_cast<std::uintptr_t>(address));
}

std::string number_text(bool value) {
    return value ? "true" : "false";
}

std::string number_text(long long value) {
    return fmt::format("{}", value);
}

std::string number_text(unsigned long long value) {
    return fmt::format("{}", value);
}

// Kept apart from double because {fmt} writes the shortest digits that read back in the argument's
// own type: 0.1f gives 0.1, but widened to double it would give 0.10000000149011612.
std::string number_text(float value) {
    return fmt::format("{}", value);
}

std::string number_text(double value) {
    return fmt::format("{}", value);
}

std::string number_text(long double value) {
    return fmt::format("{}", value);
}

std::string unprintable_text(const std::string& type) {
    return "<unprintable " + type + ">";
}

// g++ writes "... [with T = TYPE]" (followed by "; NAME = ..." when it
// spells out names the type uses), clang "... [T = TYPE]".
std::string type_name_from_signature(const char* signature) {
    const std::string_view text(signature);
    std::size_t start = std::string_view::npos;
    for (const std::string_view marker : {"[with T = ", "[T = "}) {
        if (const std::size_t at = text.find(marker); at != std::string_view::npos) {
            start = at + marker.size();
            break;
        }
    }
    // The marker test comes first, so back() is never called on an empty signature.
    if (start == std::string_view::npos || text.back() != ']')
        return "<type>";
    // Leaves out the closing bracket: in "f() [with T = int]", 18 characters long, start is 14 and
    // the length is 18 - 1 - 14 = 3, "int".
    std::string_view name = text.substr(start, text.size() - 1 - start);
    if (const std::size_t more = name.find("; "); more != std::string_view::npos)
        name = name.substr(0, more);
    return std::string(name);
}

}  // namespace testing::detail
