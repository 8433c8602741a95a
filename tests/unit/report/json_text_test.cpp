// Escaping text for the JSON event lines.
#include <string>

#include <gtest/gtest.h>

#include "report/json_text.hpp"

namespace {

TEST(EscapeJsonText, EscapesControlsQuotesAndBackslashes) {
    const struct {
        // A std::string can hold the zero byte, given with its length of 1.
        std::string text;
        const char* escaped;
    } cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {std::string("\0", 1), "\\u0000"},
        {"\x07", "\\u0007"},
        {"\b", "\\b"},
        {"\t", "\\t"},
        {"\n", "\\n"},
        {"\v", "\\u000b"},
        {"\f", "\\f"},
        {"\r", "\\r"},
        {"\x0e", "\\u000e"},
        {"\x1b[31m", "\\u001b[31m"},
        {"\x1f", "\\u001f"},
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\x7f", "\\u007f"},
        {"a/b", "a/b"},
        {" ~", " ~"},
        {"caf\xc3\xa9 \xe2\x9c\x93", "caf\xc3\xa9 \xe2\x9c\x93"},
        {"\xff\x80", "\xff\x80"},
        {"say \"hi\"\nbye\\", "say \\\"hi\\\"\\nbye\\\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qor::escape_json_text(c.text), c.escaped) << c.escaped;
    }
}

}  // namespace
