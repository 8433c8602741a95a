// How the string matchers compare texts.
#include <regex.h>
#include <strings.h>

#include <string>

#include "gmock/internal/string_matchers.h"

namespace testing::detail {
namespace {

// A POSIX extended regular expression found in `text`, or (`whole`) one that
// spans it. A pattern that does not compile matches nothing.
bool regex_matches(const std::string& text, const std::string& pattern, bool whole) {
    // The parentheses keep the anchors around the whole pattern. "a|b" becomes "^(a|b)$"; a bare
    // "^a|b$" would also accept "ax", as each anchor would bind to one alternative only.
    const std::string anchored = whole ? "^(" + pattern + ")$" : pattern;
    regex_t compiled;
    // After a failed regcomp there is nothing to free, so returning here skips regfree. REG_NOSUB
    // asks for a yes or no only, which is why regexec gets no match array.
    if (::regcomp(&compiled, anchored.c_str(), REG_EXTENDED | REG_NOSUB) != 0)
        return false;
    const bool found = ::regexec(&compiled, text.c_str(), 0, nullptr, 0) == 0;
    ::regfree(&compiled);
    return found;
}

bool ends_with(const std::string& text, const std::string& suffix) {
    // The length test must come first: for a suffix longer than the text the subtraction would
    // wrap around and compare would throw std::out_of_range.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// `expected` is plain text for the first five relations and a regular expression for the last two.
// An empty plain `expected` is a substring, prefix and suffix of every text.
bool text_relation_holds(TextRelation relation, const std::string& text,
                         const std::string& expected) {
    switch (relation) {
        case TextRelation::equal:
            return text == expected;
        case TextRelation::equal_ignoring_case:
            // Equal sizes are required first, since strncasecmp is bounded by the length of `text`
            // and would otherwise accept a longer `expected` that merely begins with it.
            return text.size() == expected.size() &&
                   ::strncasecmp(text.c_str(), expected.c_str(), text.size()) == 0;
        case TextRelation::substring:
            return text.find(expected) != std::string::npos;
        case TextRelation::prefix:
            // compare cuts the range at the end of `text`, so a shorter text is no error: "ab"
            // against the prefix "abc" compares unequal.
            return text.compare(0, expected.size(), expected) == 0;
        case TextRelation::suffix:
            return ends_with(text, expected);
        case TextRelation::regex_somewhere:
            return regex_matches(text, expected, false);
        case TextRelation::regex_whole:
            return regex_matches(text, expected, true);
    }
    // Reached only by a value that is none of the enumerators; text_relation_words answers such a
    // value with an empty string.
    return false;
}

const char* text_relation_words(TextRelation relation, bool positive) {
    switch (relation) {
        case TextRelation::equal:
            return positive ? "is equal to" : "isn't equal to";
        case TextRelation::equal_ignoring_case:
            return positive ? "is equal to (ignoring case)" : "isn't equal to (ignoring case)";
        case TextRelation::substring:
            return positive ? "has substring" : "has no substring";
        case TextRelation::prefix:
            return positive ? "starts with" : "doesn't start with";
        case TextRelation::suffix:
            return positive ? "ends with" : "doesn't end with";
        case TextRelation::regex_somewhere:
            return positive ? "contains regular expression" : "doesn't contain regular expression";
        case TextRelation::regex_whole:
            return positive ? "matches regular expression" : "doesn't match regular expression";
    }
    return "";
}

}  // namespace testing::detail
