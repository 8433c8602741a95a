// EXPECT_THAT(value, matcher) and ASSERT_THAT: the value must match. A
// failure reads "Value of: <value as written>", "Expected: <description>",
// "  Actual: <value>" (with its type when the name reads well) followed by
// ", <explanation>" when the matcher gives one.
#pragma once

#include <sstream>
#include <string>

#include "gmock/internal/matcher_core.h"
#include "gmock/internal/printed_value.h"
#include "gtest/gtest.h"

namespace testing {
namespace detail {

//! The failure text of EXPECT_THAT.
std::string match_failure_text(const char* value_text, const std::string& description,
                               const std::string& actual, const std::string& explanation);

template <typename T, typename M>
AssertionResult match_assertion(const char* value_text, const T& value, const M& matcher) {
    const Matcher<const T&> typed = MatcherCast<const T&>(matcher);
    StringMatchResultListener listener;
    if (typed.MatchAndExplain(value, &listener))
        return AssertionSuccess();
    std::ostringstream description;
    typed.DescribeTo(&description);
    return AssertionFailure() << match_failure_text(value_text, description.str(),
                                                    printed_with_type(value), listener.str());
}

}  // namespace detail
}  // namespace testing

// gtest/gtest.h alone refuses these; with the matchers they are provided.
#undef EXPECT_THAT
#undef ASSERT_THAT
#define EXPECT_THAT(value, matcher)                                                  \
    GTEST_QOR_ASSERTION_(::testing::detail::match_assertion(#value, value, matcher), \
                         GTEST_QOR_NONFATAL_)
#define ASSERT_THAT(value, matcher)                                                  \
    GTEST_QOR_ASSERTION_(::testing::detail::match_assertion(#value, value, matcher), \
                         GTEST_QOR_FATAL_)
