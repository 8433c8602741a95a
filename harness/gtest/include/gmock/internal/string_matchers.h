// Matchers of strings: StrEq, StrNe, StrCaseEq, StrCaseNe, HasSubstr,
// StartsWith, EndsWith, ContainsRegex and MatchesRegex. They match
// std::string, C strings (a null pointer matches none of them but StrNe and
// StrCaseNe) and, from C++17, std::string_view.
#pragma once

#include <ostream>
#include <string>
#include <utility>

#include "gmock/internal/matcher_core.h"

namespace testing {
namespace detail {

enum class TextRelation {
    equal,
    equal_ignoring_case,
    substring,
    prefix,
    suffix,
    regex_somewhere,
    regex_whole
};

//! Whether `text` stands in `relation` to `expected`.
bool text_relation_holds(TextRelation relation, const std::string& text,
                         const std::string& expected);
//! "is equal to", "has substring", ... (or the negation) for `relation`.
const char* text_relation_words(TextRelation relation, bool positive);

inline bool is_null_text(const char* text) {
    return text == nullptr;
}
inline bool is_null_text(char* text) {
    return text == nullptr;
}
template <typename T>
bool is_null_text(const T&) {
    return false;
}

//! Matches a text that stands, or with `positive` false does not stand, in
//! `relation` to `expected`.
class TextMatcher {
  public:
    using is_gtest_matcher = void;
    TextMatcher(TextRelation relation, std::string expected, bool positive)
        : relation_(relation), expected_(std::move(expected)), positive_(positive) {}
    template <typename T>
    bool MatchAndExplain(const T& value, MatchResultListener*) const {
        if (is_null_text(value))
            return !positive_;
        return text_relation_holds(relation_, std::string(value), expected_) == positive_;
    }
    void DescribeTo(std::ostream* os) const { describe(os, positive_); }
    void DescribeNegationTo(std::ostream* os) const { describe(os, !positive_); }

  private:
    void describe(std::ostream* os, bool positive) const {
        *os << text_relation_words(relation_, positive) << " " << PrintToString(expected_);
    }

    TextRelation relation_;
    std::string expected_;
    bool positive_;
};

}  // namespace detail

inline detail::TextMatcher StrEq(std::string expected) {
    return {detail::TextRelation::equal, std::move(expected), true};
}
inline detail::TextMatcher StrNe(std::string expected) {
    return {detail::TextRelation::equal, std::move(expected), false};
}
inline detail::TextMatcher StrCaseEq(std::string expected) {
    return {detail::TextRelation::equal_ignoring_case, std::move(expected), true};
}
inline detail::TextMatcher StrCaseNe(std::string expected) {
    return {detail::TextRelation::equal_ignoring_case, std::move(expected), false};
}
inline detail::TextMatcher HasSubstr(std::string expected) {
    return {detail::TextRelation::substring, std::move(expected), true};
}
inline detail::TextMatcher StartsWith(std::string expected) {
    return {detail::TextRelation::prefix, std::move(expected), true};
}
inline detail::TextMatcher EndsWith(std::string expected) {
    return {detail::TextRelation::suffix, std::move(expected), true};
}
//! A POSIX extended regular expression found somewhere in the text.
inline detail::TextMatcher ContainsRegex(std::string pattern) {
    return {detail::TextRelation::regex_somewhere, std::move(pattern), true};
}
//! A POSIX extended regular expression that matches the whole text.
inline detail::TextMatcher MatchesRegex(std::string pattern) {
    return {detail::TextRelation::regex_whole, std::move(pattern), true};
}

}  // namespace testing
