// UnorderedElementsAre and UnorderedElementsAreArray: a container whose
// elements can be paired one to one with the matchers, in some order.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gmock/internal/container_matchers.h"
#include "gmock/internal/matcher_core.h"

namespace testing {
namespace detail {

//! Which element matches which matcher: `matches[element][matcher]`.
using MatchGraph = std::vector<std::vector<bool>>;

//! Whether the graph pairs every element with its own matcher; if not, the
//! listener is told which elements or matchers have no partner, or the
//! closest pairing.
bool explain_pairing(const MatchGraph& matches, std::size_t matcher_count,
                     const std::vector<std::string>& element_texts,
                     const std::vector<std::string>& matcher_texts, MatchResultListener* listener);
// Takes the positive descriptions for both wordings; `negation` alone tells them apart, so callers
// must not pass texts that are already negated.
void describe_unordered(const std::vector<std::string>& descriptions, std::ostream* os,
                        bool negation);

// `List` holds the matchers before the element type is known: a MatcherTuple for separate
// arguments, a MatcherVector for an array or range. It needs size() and typed<E>(), and
// descriptions_of must accept it.
template <typename List>
class UnorderedElementsMatcher {
  public:
    using is_gtest_matcher = void;
    explicit UnorderedElementsMatcher(List matchers) : matchers_(std::move(matchers)) {}
    template <typename C>
    bool MatchAndExplain(const C& container, MatchResultListener* listener) const {
        // Unequal counts can never pair one to one, so 3 elements against 2 matchers fail here
        // without running a matcher. Past this point the graph is square.
        const std::size_t size = range_size(container);
        if (size != matchers_.size()) {
            explain_element_count(size, listener);
            return false;
        }
        // Adapted to the element type once, before the loop, and used again for each row.
        const auto typed = matchers_.template typed<element_t<C>>();
        // The whole grid is filled before pairing, because taking the first match would be wrong.
        // With elements {1, 2} and matchers {_, 1}, the rows are {true, true} and {true, false};
        // giving `_` to 1 would leave 2 alone, yet 1 with `1` and 2 with `_` works.
        MatchGraph matches;
        std::vector<std::string> element_texts;
        for (const auto& element : container) {
            std::vector<bool> row;
            // Column i must stay the matcher whose description is text i, so nothing may be
            // skipped here.
            for (const auto& matcher : typed)
                row.push_back(matcher.Matches(element));
            matches.push_back(std::move(row));
            element_texts.push_back(PrintToString(element));
        }
        // The matcher count is passed on its own, since an empty container gives a graph with no
        // row to read it from.
        return explain_pairing(matches, typed.size(), element_texts,
                               descriptions_of(matchers_, false), listener);
    }
    void DescribeTo(std::ostream* os) const {
        describe_unordered(descriptions_of(matchers_, false), os, false);
    }
    void DescribeNegationTo(std::ostream* os) const {
        describe_unordered(descriptions_of(matchers_, false), os, true);
    }

  private:
    List matchers_;
};

}  // namespace detail

//! A container whose elements match the arguments in some order.
template <typename... Ms>
detail::UnorderedElementsMatcher<detail::MatcherTuple<typename std::decay<const Ms>::type...>>
UnorderedElementsAre(const Ms&... matchers) {
    using List = detail::MatcherTuple<typename std::decay<const Ms>::type...>;
    // Decay turns a string literal argument into a `const char*`, so the matcher keeps the pointer
    // and not the characters.
    return detail::UnorderedElementsMatcher<List>(List(matchers...));
}

// The range is copied into a vector, so the result does not depend on the iterators afterwards.
// The other overloads end up here.
template <typename Iterator>
detail::UnorderedElementsMatcher<
    detail::MatcherVector<typename std::iterator_traits<Iterator>::value_type>>
UnorderedElementsAreArray(Iterator first, Iterator last) {
    using X = typename std::iterator_traits<Iterator>::value_type;
    return detail::UnorderedElementsMatcher<detail::MatcherVector<X>>(
        detail::MatcherVector<X>(std::vector<X>(first, last)));
}
template <typename X>
detail::UnorderedElementsMatcher<detail::MatcherVector<X>> UnorderedElementsAreArray(
    const X* first, std::size_t count) {
    return UnorderedElementsAreArray(first, first + count);
}
template <typename X, std::size_t N>
detail::UnorderedElementsMatcher<detail::MatcherVector<X>> UnorderedElementsAreArray(
    const X (&array)[N]) {
    return UnorderedElementsAreArray(array, array + N);
}
template <typename X>
detail::UnorderedElementsMatcher<detail::MatcherVector<X>> UnorderedElementsAreArray(
    std::initializer_list<X> list) {
    return UnorderedElementsAreArray(list.begin(), list.end());
}
// Built-in arrays are shut out because the `N` overload takes them. A braced list has no type to
// deduce `C` from and needs the initializer_list overload.
template <typename C, typename std::enable_if<
                          detail::is_range<C>::value && !std::is_array<C>::value, int>::type = 0>
detail::UnorderedElementsMatcher<detail::MatcherVector<detail::element_t<C>>>
UnorderedElementsAreArray(const C& container) {
    return UnorderedElementsAreArray(std::begin(container), std::end(container));
}

}  // namespace testing
