// What this layer does not provide, declared so that a test using it fails
// to compile with a message naming it: matchers (EXPECT_THAT, ASSERT_THAT),
// event listeners and the UnitTest reflection API. (Mocks: gmock/gmock.h.)
#pragma once

namespace testing {

namespace detail {
template <typename T>
inline constexpr bool unsupported = false;
}  // namespace detail

// Not provided by qor::gtest: event listeners are out of scope.
class TestEventListener;
// Not provided by qor::gtest: event listeners are out of scope.
class EmptyTestEventListener;
// Not provided by qor::gtest: event listeners are out of scope.
class TestEventListeners;
// Not provided by qor::gtest: the reflection API (test and suite information) is out of scope.
class TestInfo;
// Not provided by qor::gtest: the reflection API (test and suite information) is out of scope.
class TestSuite;
// Not provided by qor::gtest: the reflection API (test and suite information) is out of scope.
class TestResult;

//! Not provided: the reflection API.
class UnitTest {
  public:
    template <typename T = void>
    static UnitTest* GetInstance() {
        static_assert(detail::unsupported<T>,
                      "testing::UnitTest (the reflection API: current test, suites, listeners) "
                      "is not provided by qor::gtest");
        return nullptr;
    }
};

}  // namespace testing

#define EXPECT_THAT(value, matcher) \
    static_assert(false, "EXPECT_THAT and matchers (gMock) are not provided by qor::gtest")
#define ASSERT_THAT(value, matcher) \
    static_assert(false, "ASSERT_THAT and matchers (gMock) are not provided by qor::gtest")
