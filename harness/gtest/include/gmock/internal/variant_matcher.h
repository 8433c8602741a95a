// VariantWith<T>(m): a std::variant that holds a T that matches m (C++17).
#pragma once

#if __cplusplus >= 201703L

#include <ostream>
#include <string>
#include <utility>
#include <variant>

#include "gmock/internal/described.h"
#include "gmock/internal/matcher_core.h"
#include "gtest/gtest.h"

namespace testing {
namespace detail {

// `T` must occur exactly once among the variant's alternatives, or std::holds_alternative and
// std::get do not compile. `M` is applied to the held value, not to the variant.
template <typename T, typename M>
class VariantMatcher {
  public:
    using is_gtest_matcher = void;
    explicit VariantMatcher(M matcher) : matcher_(std::move(matcher)) {}
    template <typename V>
    bool MatchAndExplain(const V& variant, MatchResultListener* listener) const {
        // Must come before std::get, which throws when another alternative is held. A valueless
        // variant also ends here.
        if (!std::holds_alternative<T>(variant)) {
            *listener << "whose value is not of type '" << type_name_of<T>() << "'";
            return false;
        }
        const Verdict verdict = judge(matcher_, std::get<T>(variant));
        *listener << "whose value " << PrintToString(std::get<T>(variant))
                  << (verdict.matched ? " matches" : " doesn't match");
        // Adds the inner matcher's own reasons after the value, whether it matched or not.
        add_explanation(verdict.explanation, listener);
        return verdict.matched;
    }
    void DescribeTo(std::ostream* os) const { describe_variant(os, false); }
    void DescribeNegationTo(std::ostream* os) const { describe_variant(os, true); }

  private:
    // Negation reaches only the inner matcher's description; the part about the type reads the
    // same both ways.
    void describe_variant(std::ostream* os, bool negation) const {
        *os << "is a variant<> with value of type '" << type_name_of<T>() << "' and the value ";
        describe(matcher_, os, negation);
    }

    M matcher_;
};

}  // namespace detail

//! A variant that holds a T whose value matches.
template <typename T, typename M>
detail::VariantMatcher<T, M> VariantWith(M matcher) {
    // The caller spells out `T`, while `M` is deduced from the argument.
    return detail::VariantMatcher<T, M>(std::move(matcher));
}

}  // namespace testing

#endif
