// The quoted form of texts in failure messages and error descriptions.
#include <gtest/gtest.h>

#include <string>

#include "core/quoted_text.hpp"
#include "core/utf8.hpp"

namespace {

// The label becomes part of the generated test name, so it must be unique and hold only letters,
// digits and underscores. The text is a std::string because one case contains a NUL byte, which
// needs an explicit length of 13.
struct QuotedCase {
    const char* label;
    std::string text;
    std::string quoted;
};

class QuotedText : public testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedText, EscapesWhatCannotBeShownAndKeepsTheRest) {
    const std::string quoted = qor::quoted_text(GetParam().text);
    EXPECT_EQ(quoted, GetParam().quoted);
    // Holds for broken input too: the two bytes ff fe each become U+FFFD, while the cut-off
    // sequence e2 82 becomes a single one.
    EXPECT_TRUE(qor::is_valid_utf8(quoted));
}

// The last argument names each test after its label in place of a bare index.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedText,
    testing::Values(
        QuotedCase{"plain", "tile 7", "\"tile 7\""},
        QuotedCase{"escapes", std::string("a\\b\"c\td\re\nf\0g", 13),
                   "\"a\\\\b\\\"c\\td\\re\\nf\\0g\""},
        QuotedCase{"controls", "\x1b[0m\x7f", "\"\\u{1b}[0m\\u{7f}\""},
        QuotedCase{"non_ascii", "caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
        QuotedCase{"invisible",
                   "a\xe2\x80\x8b"
                   "b",
                   "\"a\\u{200b}b\""},
        QuotedCase{"invalid_bytes", "bad \xff\xfe end", "\"bad \xef\xbf\xbd\xef\xbf\xbd end\""},
        QuotedCase{"truncated_sequence", "x\xe2\x82", "\"x\xef\xbf\xbd\""},
        QuotedCase{"surrogate", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        QuotedCase{"replacement_itself", "\xef\xbf\xbd", "\"\xef\xbf\xbd\""}),
    [](const testing::TestParamInfo<QuotedCase>& info) { return std::string(info.param.label); });

}  // namespace
