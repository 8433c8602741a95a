/*
 * Escapes text for the inside of a JSON string; the surrounding quotes are left to the caller.
 * Runs of bytes that need no escape are copied whole, up to the next byte that needs one.
 */
#include "report/json_text.hpp"

#include <fmt/format.h>

namespace qor {
namespace {

// The escape for `byte`, or an empty view when it is copied unchanged.
std::string_view short_escape(unsigned char byte) {
    switch (byte) {
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\f':
            return "\\f";
        case '\r':
            return "\\r";
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        default:
            return {};
    }
}

bool needs_escape(unsigned char byte) {
    // Covers each byte that short_escape knows, which is asked only after this says yes. Bytes
    // from 0x80 up pass, so UTF-8 sequences stay whole.
    return byte < 0x20 || byte == 0x7f || byte == '"' || byte == '\\';
}

}  // namespace

std::string escape_json_text(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!needs_escape(byte))
            continue;
        escaped.append(text.substr(run_start, i - run_start));
        const std::string_view escape = short_escape(byte);
        if (escape.empty()) {
            escaped += fmt::format("\\u{:04x}", byte);
        } else {
            escaped += escape;
        }
        run_start = i + 1;
    }
    escaped.append(text.substr(run_start));
    return escaped;
}

}  // namespace qor
