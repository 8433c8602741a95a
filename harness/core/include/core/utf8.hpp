// UTF-8 decoding shared by the text escapers.
#pragma once

#include <string>
#include <string_view>

namespace qor {

inline constexpr char32_t replacement_character = 0xfffd;

//! Length of the valid UTF-8 sequence at the start of `bytes`, or 0 when the
//! bytes there are not one. `maximal_subpart` receives the length of the
//! maximal ill-formed subpart to skip in the invalid case (at least 1).
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t& maximal_subpart);

//! Calls `visit(code_point, bytes)` for each character of `text`; each maximal
//! ill-formed subpart is visited once as U+FFFD with its raw bytes.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit&& visit);

//! The bytes decoded as UTF-8, each maximal ill-formed subpart replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

//! The length of a first piece of `bytes` no longer than `limit` (at least 4)
//! after which decoding can start afresh without changing how the bytes
//! decode: the cut falls inside no character and no ill-formed subpart. All
//! of `bytes` when they are no longer than `limit`.
std::size_t utf8_piece_length(std::string_view bytes, std::size_t limit);

//! Whether `bytes` is entirely valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

// --- implementation

char32_t decode_utf8_sequence(std::string_view bytes, std::size_t length);

template <typename Visit>
void for_each_code_point(std::string_view text, Visit&& visit) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t skip = 0;
        const std::size_t length = utf8_sequence_length(text.substr(i), skip);
        if (length == 0) {
            visit(replacement_character, text.substr(i, skip));
            i += skip;
        } else {
            visit(decode_utf8_sequence(text.substr(i), length), text.substr(i, length));
            i += length;
        }
    }
}

}  // namespace qor
