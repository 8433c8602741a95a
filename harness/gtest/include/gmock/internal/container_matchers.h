// Matchers of containers (anything with begin() and end()): IsEmpty,
// SizeIs, ElementsAre, ElementsAreArray, Contains and Each. The unordered
// forms are in unordered_matchers.h, Pointwise in pointwise_matcher.h.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

#include "gmock/internal/described.h"
#include "gmock/internal/matcher_core.h"
#include "gmock/internal/matcher_traits.h"

namespace testing {
namespace detail {

// Counts by iterators, so built-in arrays and containers without size(), such as
// std::forward_list, work too. Without random access it walks the whole range.
template <typename C>
std::size_t range_size(const C& container) {
    return static_cast<std::size_t>(std::distance(std::begin(container), std::end(container)));
}

class IsEmptyMatcher {
  public:
    using is_gtest_matcher = void;
    template <typename C>
    bool MatchAndExplain(const C& container, MatchResultListener* listener) const {
        const std::size_t size = range_size(container);
        if (size != 0)
            *listener << "whose size is " << size;
        return size == 0;
    }
    void DescribeTo(std::ostream* os) const { *os << "is empty"; }
    void DescribeNegationTo(std::ostream* os) const { *os << "isn't empty"; }
};

template <typename M>
class SizeIsMatcher {
  public:
    using is_gtest_matcher = void;
    explicit SizeIsMatcher(M size_matcher) : size_matcher_(std::move(size_matcher)) {}
    template <typename C>
    bool MatchAndExplain(const C& container, MatchResultListener* listener) const {
        // Calls size() itself, so unlike range_size() it needs a container that has that member.
        const auto size = container.size();
        // The size goes through judge(), so SizeIs(3) and SizeIs(Gt(2)) both work; for size 3 the
        // text starts "whose size 3 matches".
        const Verdict verdict = judge(size_matcher_, size);
        *listener << "whose size " << size << (verdict.matched ? " matches" : " doesn't match");
        add_explanation(verdict.explanation, listener);
        return verdict.matched;
    }
    void DescribeTo(std::ostream* os) const {
        *os << "size ";
        describe(size_matcher_, os);
    }
    void DescribeNegationTo(std::ostream* os) const {
        *os << "size ";
        describe(size_matcher_, os, true);
    }

  private:
    M size_matcher_;
};

//! The matchers of ElementsAre(...), one per argument.
template <typename... Ms>
class MatcherTuple {
  public:
    explicit MatcherTuple(Ms... matchers) : matchers_(std::move(matchers)...) {}
    std::size_t size() const { return sizeof...(Ms); }
    //! Each as a matcher of E.
    template <typename E>
    std::vector<Matcher<const E&>> typed() const {
        // The index sequence, 0 to size() - 1, is what expands the tuple, as std::get needs its
        // index at compile time.
        return typed_all<E>(std::index_sequence_for<Ms...>());
    }
    //! What matcher `index` says.
    std::string describe_at(std::size_t index, bool negation) const {
        // A run-time index can't select from a tuple, so all descriptions are built and one is
        // picked. The index must be below size().
        return describe_all(std::index_sequence_for<Ms...>(), negation)[index];
    }

  private:
    template <typename E, std::size_t... Is>
    std::vector<Matcher<const E&>> typed_all(std::index_sequence<Is...>) const {
        // Conversion to one common type lets ElementsMatcher reach matchers of different types by
        // a run-time index. The order follows the arguments.
        return {MatcherCast<const E&>(std::get<Is>(matchers_))...};
    }
    template <std::size_t... Is>
    std::vector<std::string> describe_all(std::index_sequence<Is...>, bool negation) const {
        static_cast<void>(negation);  // Unused when there are no matchers.
        return {description(std::get<Is>(matchers_), negation)...};
    }

    std::tuple<Ms...> matchers_;
};

//! The matchers (or expected values) of ElementsAreArray(...).
template <typename X>
class MatcherVector {
  public:
    // Offers the same size(), typed() and describe_at() as MatcherTuple, so that ElementsMatcher
    // and descriptions_of() can take either. Here the matchers share one type and their count is
    // known only at run time.
    explicit MatcherVector(std::vector<X> matchers) : matchers_(std::move(matchers)) {}
    std::size_t size() const { return matchers_.size(); }
    template <typename E>
    std::vector<Matcher<const E&>> typed() const {
        std::vector<Matcher<const E&>> typed;
        for (const X& matcher : matchers_)
            typed.push_back(MatcherCast<const E&>(matcher));
        return typed;
    }
    std::string describe_at(std::size_t index, bool negation) const {
        return description(matchers_[index], negation);
    }

  private:
    std::vector<X> matchers_;
};

//! "which has 2 elements" (nothing for an empty container).
void explain_element_count(std::size_t count, MatchResultListener* listener);
//! The description of a sequence matched element by element.
void describe_elements(std::size_t count, const std::vector<std::string>& descriptions,
                       std::ostream* os, bool negation);

// Works on either kind of list through size() and describe_at(); entry i of the result belongs to
// matcher i.
template <typename List>
std::vector<std::string> descriptions_of(const List& matchers, bool negation) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < matchers.size(); ++i)
        texts.push_back(matchers.describe_at(i, negation));
    return texts;
}

//! Element i of the container matches matcher i, and there are as many.
template <typename List>
class ElementsMatcher {
  public:
    using is_gtest_matcher = void;
    explicit ElementsMatcher(List matchers) : matchers_(std::move(matchers)) {}
    template <typename C>
    bool MatchAndExplain(const C& container, MatchResultListener* listener) const {
        const std::size_t size = range_size(container);
        // Has to come first: equal counts are what keep typed[index] in range in the loop below.
        if (size != matchers_.size()) {
            explain_element_count(size, listener);
            return false;
        }
        // The matchers are stored without an element type because the container type is known only
        // here. They are converted once per match, not once per element.
        const auto typed = matchers_.template typed<element_t<C>>();
        std::vector<std::string> explanations;
        std::size_t index = 0;
        for (const auto& element : container) {
            StringMatchResultListener element_listener;
            // The first mismatch ends the match, so later elements are not tested and only this
            // one is explained.
            if (!typed[index].MatchAndExplain(element, &element_listener)) {
                *listener << "whose element #" << index << " doesn't match";
                add_explanation(element_listener.str(), listener);
                return false;
            }
            // Stored even when empty, so that a position in the list stays equal to the element's
            // index.
            explanations.push_back(element_listener.str());
            ++index;
        }
        explain_matches(explanations, listener);
        return true;
    }
    void DescribeTo(std::ostream* os) const {
        describe_elements(matchers_.size(), descriptions_of(matchers_, false), os, false);
    }
    void DescribeNegationTo(std::ostream* os) const {
        describe_elements(matchers_.size(), descriptions_of(matchers_, true), os, true);
    }

  private:
    // Empty explanations are skipped, yet i still counts them: {"", "a", "b"} gives "whose element
    // #1 matches, a," and on the next line "and whose element #2 matches, b".
    static void explain_matches(const std::vector<std::string>& explanations,
                                MatchResultListener* listener) {
        bool first = true;
        for (std::size_t i = 0; i < explanations.size(); ++i) {
            if (explanations[i].empty())
                continue;
            *listener << (first ? "whose element #" : ",\nand whose element #") << i << " matches, "
                      << explanations[i];
            first = false;
        }
    }

    List matchers_;
};

//! Some element matches (`all` false), or every element does.
template <typename M, bool all>
class QuantifiedMatcher {
  public:
    using is_gtest_matcher = void;
    explicit QuantifiedMatcher(M matcher) : matcher_(std::move(matcher)) {}
    template <typename C>
    bool MatchAndExplain(const C& container, MatchResultListener* listener) const {
        // Converted once, before the loop, and reused for each element.
        const Matcher<const element_t<C>&> typed = MatcherCast<const element_t<C>&>(matcher_);
        std::size_t index = 0;
        for (const auto& element : container) {
            StringMatchResultListener element_listener;
            // A verdict unlike `all` settles the question. Contains(3) on {1, 3, 5}: element 0
            // gives false, which equals `all`, so the loop goes on; element 1 gives true, so
            // "whose element #1 matches" is written and true returned. Each() stops at its first
            // mismatch and returns false.
            if (typed.MatchAndExplain(element, &element_listener) != all) {
                *listener << "whose element #" << index << (all ? " doesn't match" : " matches");
                add_explanation(element_listener.str(), listener);
                return !all;
            }
            ++index;
        }
        // Reached when no element was decisive, so an empty container satisfies Each() but not
        // Contains(). No explanation is written.
        return all;
    }
    void DescribeTo(std::ostream* os) const {
        *os << (all ? "only contains elements that " : "contains at least one element that ");
        describe(matcher_, os);
    }
    void DescribeNegationTo(std::ostream* os) const {
        *os << (all ? "contains some element that " : "doesn't contain any element that ");
        // Passing `all` negates the inner text for Each() only: "contains some element that isn't
        // equal to 3", against "doesn't contain any element that is equal to 3", where the prefix
        // already denies.
        describe(matcher_, os, all);
    }

  private:
    M matcher_;
};

}  // namespace detail

inline detail::IsEmptyMatcher IsEmpty() {
    return {};
}

//! A container whose size() matches `size_matcher` (or equals it).
template <typename M>
detail::SizeIsMatcher<M> SizeIs(M size_matcher) {
    return detail::SizeIsMatcher<M>(std::move(size_matcher));
}

//! A container whose elements match the arguments, in order.
template <typename... Ms>
detail::ElementsMatcher<detail::MatcherTuple<typename std::decay<const Ms>::type...>> ElementsAre(
    const Ms&... matchers) {
    using List = detail::MatcherTuple<typename std::decay<const Ms>::type...>;
    // The argument types are decayed as in AllOf(), so string literals are held as const char* and
    // other matchers or values as copies.
    return detail::ElementsMatcher<List>(List(matchers...));
}

// Copies the range into the matcher, so the source container may change or go away afterwards. The
// other overloads end up here.
template <typename Iterator>
detail::ElementsMatcher<detail::MatcherVector<typename std::iterator_traits<Iterator>::value_type>>
ElementsAreArray(Iterator first, Iterator last) {
    using X = typename std::iterator_traits<Iterator>::value_type;
    return detail::ElementsMatcher<detail::MatcherVector<X>>(
        detail::MatcherVector<X>(std::vector<X>(first, last)));
}
// At least `count` elements must be readable from `first`.
template <typename X>
detail::ElementsMatcher<detail::MatcherVector<X>> ElementsAreArray(const X* first,
                                                                   std::size_t count) {
    return ElementsAreArray(first, first + count);
}
template <typename X, std::size_t N>
detail::ElementsMatcher<detail::MatcherVector<X>> ElementsAreArray(const X (&array)[N]) {
    return ElementsAreArray(array, array + N);
}
// A braced list has no type from which a plain template parameter could be deduced, so it needs an
// overload of its own.
template <typename X>
detail::ElementsMatcher<detail::MatcherVector<X>> ElementsAreArray(std::initializer_list<X> list) {
    return ElementsAreArray(list.begin(), list.end());
}
// Arrays are excluded here, which leaves them to the array overload; the is_range condition keeps
// other types out of this one.
template <typename C, typename std::enable_if<
                          detail::is_range<C>::value && !std::is_array<C>::value, int>::type = 0>
detail::ElementsMatcher<detail::MatcherVector<detail::element_t<C>>> ElementsAreArray(
    const C& container) {
    return ElementsAreArray(std::begin(container), std::end(container));
}

//! A container with at least one element that matches.
template <typename M>
detail::QuantifiedMatcher<M, false> Contains(M matcher) {
    return detail::QuantifiedMatcher<M, false>(std::move(matcher));
}

//! A container whose every element matches.
template <typename M>
detail::QuantifiedMatcher<M, true> Each(M matcher) {
    return detail::QuantifiedMatcher<M, true>(std::move(matcher));
}

}  // namespace testing
