// What this layer does not provide, declared so that a test using it fails
// to compile with a message naming it: event listeners and a test's recorded
// results (TestResult). (Mocks: gmock/gmock.h.)
#pragma once

namespace testing {

namespace detail {
template <typename T>
constexpr bool unsupported = false;
}  // namespace detail

// A class that is not provided: naming it compiles, but any use that needs
// the class itself (deriving from it, calling a member) fails the
// static_assert, whose message names it.
#define GTEST_QOR_NOT_PROVIDED_(name, what)                                           \
    template <typename T>                                                             \
    struct name##_is_not_provided {                                                   \
        static_assert(detail::unsupported<T>,                                         \
                      "testing::" #name " (" what ") is not provided by qor::gtest"); \
    };                                                                                \
    using name = name##_is_not_provided<void>

GTEST_QOR_NOT_PROVIDED_(TestEventListener, "event listeners are out of scope");
GTEST_QOR_NOT_PROVIDED_(EmptyTestEventListener, "event listeners are out of scope");
GTEST_QOR_NOT_PROVIDED_(TestEventListeners, "event listeners are out of scope");
GTEST_QOR_NOT_PROVIDED_(TestResult, "a test's recorded results are out of scope");

}  // namespace testing

#define EXPECT_THAT(value, matcher) \
    static_assert(false, "EXPECT_THAT and matchers (gMock) are not provided by qor::gtest")
#define ASSERT_THAT(value, matcher) \
    static_assert(false, "ASSERT_THAT and matchers (gMock) are not provided by qor::gtest")
