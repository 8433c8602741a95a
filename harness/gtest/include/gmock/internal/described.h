// Matchers inside other matchers: how a matcher-like value (a matcher or a
// plain value to be equal to) describes itself before the matched type is
// known, and how it is applied to one value with its explanation kept.
#pragma once

#include <ostream>
#include <sstream>
#include <string>

#include "gmock/internal/comparison_matchers.h"
#include "gmock/internal/matcher_core.h"
#include "gmock/internal/matcher_traits.h"

namespace testing {
namespace detail {

template <typename M>
void describe_like(const M& matcher, std::ostream* os, bool negation, matcher_kind_value) {
    const EqMatcher<M> equal(matcher);
    describe_like(equal, os, negation, matcher_kind_class());
}
template <typename M, typename Kind>
void describe_like(const M& matcher, std::ostream* os, bool negation, Kind) {
    if (negation)
        matcher.DescribeNegationTo(os);
    else
        matcher.DescribeTo(os);
}

//! What the matcher-like `matcher` says of a matching (or, with `negation`,
//! a mismatching) value.
template <typename M>
void describe(const M& matcher, std::ostream* os, bool negation = false) {
    describe_like(matcher, os, negation, matcher_kind_of<M, M>());
}

template <typename M>
std::string description(const M& matcher, bool negation = false) {
    std::ostringstream text;
    describe(matcher, &text, negation);
    return text.str();
}

//! A verdict and its explanation.
struct Verdict {
    bool matched;
    std::string explanation;
};

//! Applies the matcher-like `matcher` to `value`, keeping the explanation.
template <typename T, typename M>
Verdict judge(const M& matcher, const T& value) {
    StringMatchResultListener listener;
    const bool matched = MatcherCast<const T&>(matcher).MatchAndExplain(value, &listener);
    return {matched, listener.str()};
}

//! Writes `, explanation` when there is one.
inline void add_explanation(const std::string& explanation, MatchResultListener* listener) {
    if (!explanation.empty())
        *listener << ", " << explanation;
}

}  // namespace detail
}  // namespace testing
