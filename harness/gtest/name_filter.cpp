/*
 * Decides whether a test runs, from a filter of wildcard patterns split by colons, with the
 * patterns after the first dash excluding. "A.*:B.*-A.Slow" lets through all of A and B except
 * A.Slow.
 */
#include "name_filter.hpp"

#include <algorithm>

namespace testing::detail {
namespace {

std::vector<std::string> split_patterns(std::string_view list) {
    std::vector<std::string> patterns;
    while (true) {
        const std::size_t colon = list.find(':');
        const std::string_view pattern = list.substr(0, colon);
        // Empty pieces are dropped, so "a::b" gives just "a" and "b", and an empty list gives no
        // patterns.
        if (!pattern.empty())
            patterns.emplace_back(pattern);
        // Must return before the next line: npos + 1 is 0, so nothing would be removed and the
        // loop would not end.
        if (colon == std::string_view::npos)
            return patterns;
        list.remove_prefix(colon + 1);
    }
}

bool any_matches(const std::vector<std::string>& patterns, const std::vector<std::string>& names) {
    return std::ranges::any_of(patterns, [&](const std::string& pattern) {
        return std::ranges::any_of(
            names, [&](const std::string& name) { return wildcard_match(pattern, name); });
    });
}

}  // namespace

NameFilter::NameFilter(std::string_view filter) {
    const std::size_t dash = filter.find('-');
    positive_ = split_patterns(filter.substr(0, dash));
    // A filter that only excludes, such as "-A.Slow", starts from every test.
    if (positive_.empty())
        positive_.emplace_back("*");
    if (dash != std::string_view::npos)
        negative_ = split_patterns(filter.substr(dash + 1));
}

bool NameFilter::passes(const std::vector<std::string>& names) const {
    // One matching name is enough on either side, and an exclusion wins over an inclusion.
    return any_matches(positive_, names) && !any_matches(negative_, names);
}

bool wildcard_match(std::string_view pattern, std::string_view text) {
    // Greedy with one back-up point: the last `*` seen and the text position
    // it has absorbed up to; linear in practice, never exponential.
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
        } else if (star != std::string_view::npos) {
            // Lets the last star absorb one more character and tries again behind it. For "*ab" on
            // "aab" the first try fails at the second "a"; the star then takes one "a" and the
            // rest matches.
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    // Stars left at the end can match nothing, so "ab*" accepts "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace testing::detail
