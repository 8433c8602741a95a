// Pointwise(m, expected): a container whose elements, paired with those of
// `expected` in order, each match m, a matcher of 2-tuples. The comparison
// matchers without an argument (Eq(), Lt(), ...) are such matchers.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

#include "gmock/internal/comparison_matchers.h"
#include "gmock/internal/container_matchers.h"
#include "gmock/internal/described.h"

namespace testing {
namespace detail {

//! A 2-tuple whose first value stands in Op's relation to its second.
template <typename Op>
class PairComparisonMatcher {
  public:
    using is_gtest_matcher = void;
    // Keeps the pointer and not a copy, so `words` must outlive the matcher. The factories below
    // pass string literals, which do.
    explicit PairComparisonMatcher(const char* words) : words_(words) {}
    template <typename Tuple>
    bool MatchAndExplain(const Tuple& pair, MatchResultListener*) const {
        // The container's element comes first and the expected one second, so Lt() asks for
        // element < expected. The listener gets nothing, as the printed pair already tells why.
        return Op::holds(std::get<0>(pair), std::get<1>(pair));
    }
    void DescribeTo(std::ostream* os) const { *os << "are " << words_; }
    void DescribeNegationTo(std::ostream* os) const { *os << "aren't " << words_; }

  private:
    const char* words_;
};

// Owns both the pair matcher and the expected values, so it can be kept after the Pointwise() call
// that made it.
template <typename M, typename Expected>
class PointwiseMatcher {
  public:
    using is_gtest_matcher = void;
    PointwiseMatcher(M pair_matcher, Expected expected)
        : pair_matcher_(std::move(pair_matcher)), expected_(std::move(expected)) {}
    template <typename C>
    bool MatchAndExplain(const C& container, MatchResultListener* listener) const {
        // The sizes are compared before any element. The loop below relies on this: it advances
        // `expected` without checking for its end.
        const std::size_t size = range_size(container);
        if (size != range_size(expected_)) {
            *listener << "which contains " << size << " values";
            return false;
        }
        using Pair = std::tuple<const element_t<C>&, const element_t<Expected>&>;
        // Converted once, ahead of the loop, and used for every pair. Pair holds references, so
        // elements are not copied to be compared.
        const Matcher<const Pair&> typed = MatcherCast<const Pair&>(pair_matcher_);
        auto expected = std::begin(expected_);
        std::size_t index = 0;
        for (const auto& element : container) {
            // A new listener for each pair, so that only the failing pair's explanation is passed
            // on.
            StringMatchResultListener pair_listener;
            // The first failing pair ends the match. For Pointwise(Lt(), {2, 3}) against {1, 3},
            // the pair (1, 2) passes and (3, 3) fails, so the text names "(3, 3) at index #1".
            if (!typed.MatchAndExplain(Pair(element, *expected), &pair_listener)) {
                *listener << "where the value pair (" << PrintToString(element) << ", "
                          << PrintToString(*expected) << ") at index #" << index << " don't match";
                add_explanation(pair_listener.str(), listener);
                return false;
            }
            ++expected;
            ++index;
        }
        // Also reached when both sides are empty, so two empty containers match.
        return true;
    }
    void DescribeTo(std::ostream* os) const { describe_pointwise(os, false); }
    void DescribeNegationTo(std::ostream* os) const { describe_pointwise(os, true); }

  private:
    // The negation is applied twice, to the opening words here and to the pair matcher's own
    // description.
    void describe_pointwise(std::ostream* os, bool negation) const {
        *os << (negation ? "doesn't contain exactly " : "contains ") << range_size(expected_)
            << " values, where each value and its corresponding value in "
            << PrintToString(expected_) << " ";
        // Finishes the sentence with the pair matcher's words, such as "are a pair where the first
        // < the second".
        describe(pair_matcher_, os, negation);
    }

    M pair_matcher_;
    Expected expected_;
};

}  // namespace detail

// The words follow "are" or "aren't" in a description, so each factory gives a noun phrase.
inline detail::PairComparisonMatcher<detail::EqualOp> Eq() {
    return detail::PairComparisonMatcher<detail::EqualOp>("an equal pair");
}
inline detail::PairComparisonMatcher<detail::NotEqualOp> Ne() {
    return detail::PairComparisonMatcher<detail::NotEqualOp>("an unequal pair");
}
inline detail::PairComparisonMatcher<detail::LessOp> Lt() {
    return detail::PairComparisonMatcher<detail::LessOp>("a pair where the first < the second");
}
inline detail::PairComparisonMatcher<detail::LessEqualOp> Le() {
    return detail::PairComparisonMatcher<detail::LessEqualOp>(
        "a pair where the first <= the second");
}
inline detail::PairComparisonMatcher<detail::GreaterOp> Gt() {
    return detail::PairComparisonMatcher<detail::GreaterOp>("a pair where the first > the second");
}
inline detail::PairComparisonMatcher<detail::GreaterEqualOp> Ge() {
    return detail::PairComparisonMatcher<detail::GreaterEqualOp>(
        "a pair where the first >= the second");
}

//! Pairs each element with the element of `expected` at the same place
//! (a container, an array or a braced list).
template <typename M, typename Expected>
detail::PointwiseMatcher<M, std::vector<detail::element_t<Expected>>> Pointwise(
    M pair_matcher, const Expected& expected) {
    using Values = std::vector<detail::element_t<Expected>>;
    // Copies the elements into a vector, so `expected` may be a temporary or an array that is gone
    // when the matcher runs.
    return {std::move(pair_matcher), Values(std::begin(expected), std::end(expected))};
}
// A braced list has no type from which Expected could be deduced, so it needs this overload. All
// its values must have the same type X.
template <typename M, typename X>
detail::PointwiseMatcher<M, std::vector<X>> Pointwise(M pair_matcher,
                                                      std::initializer_list<X> expected) {
    return {std::move(pair_matcher), std::vector<X>(expected)};
}

}  // namespace testing
