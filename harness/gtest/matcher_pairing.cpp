// The unordered container matchers: whether elements and matchers pair one
// to one (a maximum bipartite matching), and what is said when they do not.
#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "gmock/internal/unordered_matchers.h"

namespace testing::detail {
namespace {

// The largest std::size_t value, which no index reaches, so one constant can mark a free matcher
// in one table and an element left over in the other.
constexpr std::size_t unpaired = static_cast<std::size_t>(-1);

// Augmenting-path search (Kuhn): tries to give `element` a matcher, moving
// earlier pairings along when that frees one.
bool pair_element(const MatchGraph& matches, std::size_t element, std::vector<bool>& visited,
                  std::vector<std::size_t>& element_of_matcher) {
    // Rows of `matches` are elements and columns are matchers, so row `element` needs a cell for
    // each entry of `element_of_matcher`.
    for (std::size_t matcher = 0; matcher < element_of_matcher.size(); ++matcher) {
        if (!matches[element][matcher] || visited[matcher])
            continue;
        // Marked before the recursion, so that a search never returns to a matcher it is already
        // trying to free. Without the mark, two elements wanting the same matcher would call each
        // other without end.
        visited[matcher] = true;
        // Say element 0 matches matchers 0 and 1, and element 1 only matcher 0. Element 0 takes
        // matcher 0 first. Element 1 then asks for it, the recursion skips the visited matcher 0
        // and moves element 0 to matcher 1, and the table becomes {1, 0}.
        if (element_of_matcher[matcher] == unpaired ||
            pair_element(matches, element_of_matcher[matcher], visited, element_of_matcher)) {
            // Written only once the earlier holder has another matcher, so no paired element is
            // ever dropped; a failed search leaves the table as it was.
            element_of_matcher[matcher] = element;
            return true;
        }
    }
    return false;
}

// For each matcher, the element it is paired with in a largest pairing.
std::vector<std::size_t> largest_pairing(const MatchGraph& matches, std::size_t matcher_count) {
    std::vector<std::size_t> element_of_matcher(matcher_count, unpaired);
    for (std::size_t element = 0; element < matches.size(); ++element) {
        // The marks hold for one search only: a matcher that could not be freed for one element
        // may be within reach of the next.
        std::vector<bool> visited(matcher_count, false);
        // The result is not needed: an element that finds no matcher simply stays out of the
        // table, and explain_pairing counts the pairs later.
        pair_element(matches, element, visited, element_of_matcher);
    }
    return element_of_matcher;
}

// The same pairing, indexed by element.
std::vector<std::size_t> by_element(const std::vector<std::size_t>& element_of_matcher,
                                    std::size_t element_count) {
    // Elements that no matcher holds keep the mark. With three elements, {1, 2, unpaired} by
    // matcher turns into {unpaired, 0, 1} by element.
    std::vector<std::size_t> matcher_of_element(element_count, unpaired);
    for (std::size_t matcher = 0; matcher < element_of_matcher.size(); ++matcher) {
        if (element_of_matcher[matcher] != unpaired)
            matcher_of_element[element_of_matcher[matcher]] = matcher;
    }
    return matcher_of_element;
}

}  // namespace

// Writes to the listener on success as well as on failure. The texts are indexed like the rows and
// columns of `matches`, so each list needs an entry for every index that may be reported.
bool explain_pairing(const MatchGraph& matches, std::size_t matcher_count,
                     const std::vector<std::string>& element_texts,
                     const std::vector<std::string>& matcher_texts, MatchResultListener* listener) {
    std::ostringstream lonely_matchers;
    for (std::size_t matcher = 0; matcher < matcher_count; ++matcher) {
        bool matches_some = false;
        // Looks down one column; with no elements at all, every matcher counts as lonely.
        for (const auto& row : matches)
            matches_some = matches_some || row[matcher];
        if (!matches_some)
            lonely_matchers << "\nmatcher #" << matcher << ": " << matcher_texts[matcher];
    }
    std::ostringstream lonely_elements;
    for (std::size_t element = 0; element < matches.size(); ++element) {
        bool matched_by_some = false;
        for (const bool cell : matches[element])
            matched_by_some = matched_by_some || cell;
        if (!matched_by_some)
            lonely_elements << "\nelement #" << element << ": " << element_texts[element];
    }
    // One matcher or element without any partner already rules out a full pairing, so the search
    // is skipped and the culprits are named instead.
    if (!lonely_matchers.str().empty() || !lonely_elements.str().empty()) {
        if (!lonely_matchers.str().empty())
            *listener << "where the following matchers don't match any elements:"
                      << lonely_matchers.str();
        if (!lonely_elements.str().empty())
            *listener << (lonely_matchers.str().empty() ? "where" : "\nand where")
                      << " the following elements don't match any matchers:"
                      << lonely_elements.str();
        return false;
    }
    const std::vector<std::size_t> matcher_of_element =
        by_element(largest_pairing(matches, matcher_count), matches.size());
    // From here on everything has at least one possible partner, yet the pairing can still fall
    // short: two matchers may both accept only element 0.
    std::size_t paired = 0;
    for (const std::size_t matcher : matcher_of_element)
        paired += matcher == unpaired ? 0 : 1;
    if (paired == matcher_count) {
        *listener << "where:";
        for (std::size_t element = 0; element < matcher_of_element.size(); ++element)
            *listener << (element == 0 ? "\n" : ",\n") << " - element #" << element
                      << " is matched by matcher #" << matcher_of_element[element];
        return true;
    }
    *listener << "where no permutation of the elements can satisfy all matchers, and the "
                 "closest match is "
              << paired << " of " << matcher_count << " matchers with the pairings:\n{";
    // Unpaired elements are skipped, so the first pair printed need not be element 0; the
    // separator changes after the first pair instead of depending on the index.
    const char* separator = "\n";
    for (std::size_t element = 0; element < matcher_of_element.size(); ++element) {
        if (matcher_of_element[element] == unpaired)
            continue;
        *listener << separator << "  (element #" << element << ", matcher #"
                  << matcher_of_element[element] << ")";
        separator = ",\n";
    }
    *listener << "\n}";
    return false;
}

// With two or more elements the negated text denies that a permutation exists, so the descriptions
// stay positive. With one element the sentence keeps "has 1 element and that element", so the
// denial has to be in descriptions[0] already.
void describe_unordered(const std::vector<std::string>& descriptions, std::ostream* os,
                        bool negation) {
    const std::size_t count = descriptions.size();
    if (count == 0) {
        *os << (negation ? "isn't empty" : "is empty");
        return;
    }
    if (negation)
        *os << "doesn't have " << count << (count == 1 ? " element" : " elements") << ", or ";
    if (count == 1) {
        *os << "has 1 element and that element " << descriptions[0];
        return;
    }
    *os << (negation ? "there exists no permutation of elements such that:"
                     : "has " + std::to_string(count) +
                           " elements and there exists some permutation of elements such that:");
    for (std::size_t i = 0; i < count; ++i)
        *os << (i == 0 ? "\n - element #" : ", and\n - element #") << i << " " << descriptions[i];
}

}  // namespace testing::detail
