#include "core/utf8.hpp"

namespace qor {
namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xc0) == 0x80;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t& maximal_subpart) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    maximal_subpart = 1;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    // The second byte has a narrowed range for some leads; later ones are plain continuations.
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size())
            return 0;
        const unsigned char b = byte(i);
        const bool fits = i == 1 ? (b >= low && b <= high) : is_continuation(b);
        if (!fits)
            return 0;
        maximal_subpart = i + 1;
    }
    return length;
}

char32_t decode_utf8_sequence(std::string_view bytes, std::size_t length) {
    const auto byte = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]));
    };
    switch (length) {
        case 1:
            return byte(0);
        case 2:
            return ((byte(0) & 0x1f) << 6) | (byte(1) & 0x3f);
        case 3:
            return ((byte(0) & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f);
        default:
            return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3f) << 12) | ((byte(2) & 0x3f) << 6) |
                   (byte(3) & 0x3f);
    }
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    std::size_t run_start = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t skip = 0;
        const std::size_t length = utf8_sequence_length(bytes.substr(i), skip);
        if (length != 0) {
            i += length;
            continue;
        }
        out.append(bytes.substr(run_start, i - run_start));
        out += "\xef\xbf\xbd";
        i += skip;
        run_start = i;
    }
    out.append(bytes.substr(run_start));
    return out;
}

// Every byte of a character or an ill-formed subpart but its first is a
// continuation byte, so a cut before any other byte is safe. A character or
// subpart holds at most three continuation bytes: when the three bytes before
// the limit and the one at it all are, none of them reaches from before the
// limit to past it, so a cut at the limit is safe too.
std::size_t utf8_piece_length(std::string_view bytes, std::size_t limit) {
    if (bytes.size() <= limit)
        return bytes.size();
    for (std::size_t cut = limit; cut > limit - 4; --cut) {
        if ((static_cast<unsigned char>(bytes[cut]) & 0xc0) != 0x80)
            return cut;
    }
    return limit;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t skip = 0;
        const std::size_t length = utf8_sequence_length(bytes.substr(i), skip);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

}  // namespace qor
