// Matchers made of matchers: AllOf, AnyOf and Not.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gmock/internal/described.h"
#include "gmock/internal/matcher_core.h"

namespace testing {
namespace detail {

//! Every matcher matches (`all`), or at least one does. A verdict explains
//! itself by what decided it: the first matcher that did not match (all) or
//! that matched (any); otherwise by every explanation, joined.
template <bool all, typename... Ms>
class JunctionMatcher {
  public:
    using is_gtest_matcher = void;
    explicit JunctionMatcher(Ms... matchers) : matchers_(std::move(matchers)...) {}
    template <typename T>
    bool MatchAndExplain(const T& value, MatchResultListener* listener) const {
        // Every matcher is applied before the loop looks at a verdict, so there is no short cut: a
        // later matcher also gets values that an earlier one rejected. The braces in judge_all()
        // keep the calls in argument order.
        const std::vector<Verdict> verdicts = judge_all(value, std::index_sequence_for<Ms...>());
        std::string joined;
        for (const Verdict& verdict : verdicts) {
            // A verdict unlike `all` decides at once. AllOf(Gt(1), Lt(5)) on 7 gets true, then
            // false; the second differs from true, so the result is false. In AnyOf() the first
            // true decides.
            if (verdict.matched != all) {
                *listener << verdict.explanation;
                return !all;
            }
            if (!verdict.explanation.empty())
                joined += (joined.empty() ? "" : ", and ") + verdict.explanation;
        }
        *listener << joined;
        // No verdict was decisive. With no matchers at all this makes AllOf() match and AnyOf()
        // fail.
        return all;
    }
    void DescribeTo(std::ostream* os) const { describe_junction(os, false); }
    void DescribeNegationTo(std::ostream* os) const { describe_junction(os, true); }

  private:
    template <typename T, std::size_t... Is>
    std::vector<Verdict> judge_all(const T& value, std::index_sequence<Is...>) const {
        return {judge(std::get<Is>(matchers_), value)...};
    }
    template <std::size_t... Is>
    std::vector<std::string> describe_all(std::index_sequence<Is...>, bool negation) const {
        return {description(std::get<Is>(matchers_), negation)...};
    }
    void describe_junction(std::ostream* os, bool negation) const {
        // Negation swaps the joint as well as the parts: AllOf(Gt(1), Lt(5)) reads "(is > 1) and
        // (is < 5)", and negated "(isn't > 1) or (isn't < 5)".
        const char* joint = (all != negation) ? " and " : " or ";
        const std::vector<std::string> texts =
            describe_all(std::index_sequence_for<Ms...>(), negation);
        for (std::size_t i = 0; i < texts.size(); ++i)
            *os << (i == 0 ? "(" : joint + std::string("(")) << texts[i] << ")";
    }

    std::tuple<Ms...> matchers_;
};

template <typename M>
class NotMatcher {
  public:
    using is_gtest_matcher = void;
    explicit NotMatcher(M matcher) : matcher_(std::move(matcher)) {}
    template <typename T>
    bool MatchAndExplain(const T& value, MatchResultListener* listener) const {
        // Only the verdict is flipped below; the inner explanation is passed on as it is.
        const Verdict verdict = judge(matcher_, value);
        *listener << verdict.explanation;
        return !verdict.matched;
    }
    // The inner matcher's negated text describes a match here, and its plain text a mismatch.
    void DescribeTo(std::ostream* os) const { describe(matcher_, os, true); }
    void DescribeNegationTo(std::ostream* os) const { describe(matcher_, os, false); }

  private:
    M matcher_;
};

}  // namespace detail

//! Matches what every argument matches.
template <typename... Ms>
detail::JunctionMatcher<true, typename std::decay<const Ms>::type...> AllOf(const Ms&... matchers) {
    // Ms is deduced without const, so const is added back before decaying: for "ab" that gives
    // const char*, where plain decay would give char*, which can't be initialized from the
    // literal.
    return detail::JunctionMatcher<true, typename std::decay<const Ms>::type...>(matchers...);
}

//! Matches what at least one argument matches.
template <typename... Ms>
detail::JunctionMatcher<false, typename std::decay<const Ms>::type...> AnyOf(
    const Ms&... matchers) {
    return detail::JunctionMatcher<false, typename std::decay<const Ms>::type...>(matchers...);
}

//! Matches what `matcher` does not.
template <typename M>
detail::NotMatcher<M> Not(M matcher) {
    return detail::NotMatcher<M>(std::move(matcher));
}

}  // namespace testing
