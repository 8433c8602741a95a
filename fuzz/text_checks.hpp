// Independent checks for the fuzz targets: a strict UTF-8 validator and a JSON
// reader, written from the standards rather than from the harness's code, so
// that a fault shared by both cannot hide itself.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_check {

//! Stops the run so that libFuzzer records the input.
[[noreturn]] inline void fail() {
    // Unlike assert, this still stops the run in a build that defines NDEBUG.
    std::abort();
}

inline void require(bool condition) {
    if (!condition)
        fail();
}

//! Whether `bytes` is well-formed UTF-8 (no surrogates, overlong forms or
//! values above U+10FFFF).
inline bool well_formed_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the length, its own payload bits and the smallest value that needs
        // that length. For e2 82 ac the value goes 0x2, 0x82, 0x20ac, which is above the minimum
        // of 0x800.
        std::size_t length = 0;
        std::uint32_t value = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xe0) == 0xc0) {
            length = 2, value = lead & 0x1fu, minimum = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3, value = lead & 0x0fu, minimum = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4, value = lead & 0x07u, minimum = 0x10000;
        } else {
            // Reached by a continuation byte with no lead before it, and by leads from 0xf8 up.
            return false;
        }
        // Checked before the loop, which reads up to length - 1 bytes past the lead; a sequence
        // cut off by the end of the text is ill-formed.
        if (i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3fu);
        }
        // The bit patterns alone let some bad values through: c0 80 decodes to 0, below its
        // minimum of 0x80, and f4 90 80 80 decodes to 0x110000.
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

//! Appends the UTF-8 form of `code_point`.
inline void append_utf8(std::string& out, std::uint32_t code_point) {
    // Picks the shortest form and puts six bits in each continuation byte: U+00E9 gives 0xc0 | 3
    // and 0x80 | 0x29, that is c3 a9. Surrogates are not refused here, so JsonReader rules them
    // out before it calls.
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xc0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xe0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    }
}

//! A strict reader of one JSON value (RFC 8259) that keeps every string it
//! decodes, keys included.
class JsonReader {
  public:
    // Keeps a view, so the text must outlive the reader. The cursor only moves forward and is not
    // put back after a failure, so use a new reader for each text.
    explicit JsonReader(std::string_view text) : text_(text) {}

    //! Whether the whole text is exactly one JSON value, with optional white space around it.
    bool read_document() {
        skip_space();
        if (!value())
            return false;
        skip_space();
        // Anything left after the value makes the document invalid, which is also how "01" or
        // "truex" is refused: the value stops early and the rest remains.
        return at_ == text_.size();
    }

    //! Reads one JSON string at the start of the text; the decoded text, or
    //! nothing when it is not one string and nothing else.
    std::optional<std::string> read_single_string() {
        std::string decoded;
        if (!string(decoded) || at_ != text_.size())
            return std::nullopt;
        return decoded;
    }

    // Strings are in the order in which they end in the text, so a key comes directly before its
    // value. After a failed read, the ones decoded up to that point remain.
    const std::vector<std::string>& strings() const { return strings_; }

  private:
    // Chooses by the first byte without consuming it. White space is not skipped here, so callers
    // do that first.
    bool value() {
        if (at_ >= text_.size())
            return false;
        switch (text_[at_]) {
            case '{':
                return object();
            case '[':
                return array();
            case '"': {
                std::string decoded;
                return string(decoded);
            }
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            default:
                return number();
        }
    }

    bool object() {
        ++at_;
        skip_space();
        // The empty object is accepted only here. After a comma the loop demands a key, so
        // {"a":1,} fails.
        if (peek('}'))
            return true;
        while (true) {
            std::string key;
            skip_space();
            if (!string(key))
                return false;
            skip_space();
            if (!peek(':'))
                return false;
            skip_space();
            if (!value())
                return false;
            skip_space();
            if (peek('}'))
                return true;
            if (!peek(','))
                return false;
        }
    }

    bool array() {
        ++at_;
        skip_space();
        // As in object(), the closing bracket counts as empty only before the first element; in
        // [1,] the bracket is then tried as a number and refused.
        if (peek(']'))
            return true;
        while (true) {
            skip_space();
            if (!value())
                return false;
            skip_space();
            if (peek(']'))
                return true;
            if (!peek(','))
                return false;
        }
    }

    // Appends to the caller's string, which should start empty. The result is recorded in strings_
    // only when the whole string is good.
    bool string(std::string& decoded) {
        if (!peek('"'))
            return false;
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            const auto c = static_cast<unsigned char>(text_[at_]);
            // JSON requires control characters to be escaped, so a raw line feed or tab is an
            // error.
            if (c < 0x20)
                return false;
            if (c != '\\') {
                decoded += text_[at_++];
                continue;
            }
            // The backslash and the byte after it are consumed together, so an escaped quote never
            // reaches the loop condition and cannot end the string.
            if (++at_ >= text_.size())
                return false;
            const char escape = text_[at_++];
            switch (escape) {
                case '"':
                    decoded += '"';
                    break;
                case '\\':
                    decoded += '\\';
                    break;
                case '/':
                    decoded += '/';
                    break;
                case 'b':
                    decoded += '\b';
                    break;
                case 'f':
                    decoded += '\f';
                    break;
                case 'n':
                    decoded += '\n';
                    break;
                case 'r':
                    decoded += '\r';
                    break;
                case 't':
                    decoded += '\t';
                    break;
                case 'u': {
                    std::uint32_t unit = 0;
                    if (!hex4(unit))
                        return false;
                    if (unit >= 0xd800 && unit <= 0xdbff) {
                        std::uint32_t low = 0;
                        // The calls run from left to right and each moves the cursor, so their
                        // order matters. A high surrogate is valid only with an escaped low one
                        // right behind it.
                        if (!peek('\\') || !peek('u') || !hex4(low) || low < 0xdc00 || low > 0xdfff)
                            return false;
                        // Each half carries ten bits: d83d and de00 give 0x10000 + 0xf400 + 0x200
                        // = 0x1f600.
                        unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
                    } else if (unit >= 0xdc00 && unit <= 0xdfff) {
                        return false;
                    }
                    append_utf8(decoded, unit);
                    break;
                }
                default:
                    return false;
            }
        }
        // The loop also ends when the text runs out, so the closing quote is demanded here. The
        // check covers the raw bytes, closing quote included, because escapes already yield valid
        // code points.
        if (!peek('"') || !well_formed_utf8(text_.substr(start, at_ - start)))
            return false;
        strings_.push_back(decoded);
        return true;
    }

    // Shifts four digits into the caller's value, which must be 0 at the start. Both letter cases
    // are accepted.
    bool hex4(std::uint32_t& unit) {
        if (at_ + 4 > text_.size())
            return false;
        for (int k = 0; k < 4; ++k) {
            const char c = text_[at_++];
            unit <<= 4;
            if (c >= '0' && c <= '9') {
                unit |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                unit |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                unit |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    bool number() {
        const std::size_t start = at_;
        peek('-');
        // A leading zero stands alone, so the branch is empty on purpose: no further integer
        // digits are read after it.
        if (peek('0')) {
        } else if (!digits()) {
            return false;
        }
        if (peek('.') && !digits())
            return false;
        if (peek('e') || peek('E')) {
            // The minus is tried only when there was no plus, so at most one sign is taken.
            if (!peek('+'))
                peek('-');
            if (!digits())
                return false;
        }
        return at_ > start;
    }

    // Demands at least one digit, which makes "1." and "1e" fail in number().
    bool digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        return at_ > start;
    }

    // The cursor is at most the text's size, so substr cannot throw; near the end it gives a
    // shorter piece that does not match.
    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    // Consumes the character when it matches, so a condition that calls this also moves the
    // cursor; a mismatch leaves it in place.
    bool peek(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void skip_space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<std::string> strings_;
};

//! The input split at NUL bytes.
inline std::vector<std::string> split_records(std::string_view input) {
    std::vector<std::string> records;
    while (true) {
        const std::size_t at = input.find('\0');
        // Without a NUL the position is npos and the piece is the whole remainder. There is thus
        // one record more than there are NULs: empty input gives one empty record, and "a", NUL
        // gives "a" and an empty one.
        records.emplace_back(input.substr(0, at));
        if (at == std::string_view::npos)
            return records;
        input.remove_prefix(at + 1);
    }
}

}  // namespace fuzz_check
