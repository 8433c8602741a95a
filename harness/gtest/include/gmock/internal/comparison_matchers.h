// Matchers that compare a value with another: _, A<T>, Eq, Ne, Lt, Le, Gt,
// Ge, IsNull, NotNull, IsTrue, IsFalse and Ref.
#pragma once

#include <ostream>
#include <string>
#include <utility>

#include "gmock/internal/matcher_core.h"
#include "gmock/internal/matcher_traits.h"

namespace testing {
namespace detail {

//! Matches every value.
class AnythingMatcher {
  public:
    using is_gtest_matcher = void;
    // Looks at neither argument, so it also takes types that can't be compared or printed, and it
    // leaves the explanation empty.
    template <typename T>
    bool MatchAndExplain(const T&, MatchResultListener*) const {
        return true;
    }
    void DescribeTo(std::ostream* os) const { *os << "is anything"; }
    void DescribeNegationTo(std::ostream* os) const { *os << "never matches"; }
};

// This and the five structs after it are policies for ComparisonMatcher: holds() decides and the
// two texts describe. They carry no state and are used through their static members.
struct EqualOp {
    template <typename L, typename R>
    static bool holds(const L& left, const R& right) {
        // The second call swaps the operands because comparable() is given the side to compare
        // first and the other side second; the types given to both_integers swap with them. The
        // operator then applies to the two results.
        return comparable(left, right, both_integers<L, R>()) ==
               comparable(right, left, both_integers<R, L>());
    }
    static const char* text() { return "is equal to"; }
    static const char* negation() { return "isn't equal to"; }
};
struct NotEqualOp {
    template <typename L, typename R>
    static bool holds(const L& left, const R& right) {
        return comparable(left, right, both_integers<L, R>()) !=
               comparable(right, left, both_integers<R, L>());
    }
    static const char* text() { return "isn't equal to"; }
    static const char* negation() { return "is equal to"; }
};
struct LessOp {
    template <typename L, typename R>
    static bool holds(const L& left, const R& right) {
        return comparable(left, right, both_integers<L, R>()) <
               comparable(right, left, both_integers<R, L>());
    }
    static const char* text() { return "is <"; }
    // For unordered values such as a NaN both < and >= are false, so "isn't <" can't be reworded
    // as "is >=".
    static const char* negation() { return "isn't <"; }
};
struct LessEqualOp {
    template <typename L, typename R>
    static bool holds(const L& left, const R& right) {
        return comparable(left, right, both_integers<L, R>()) <=
               comparable(right, left, both_integers<R, L>());
    }
    static const char* text() { return "is <="; }
    static const char* negation() { return "isn't <="; }
};
struct GreaterOp {
    template <typename L, typename R>
    static bool holds(const L& left, const R& right) {
        return comparable(left, right, both_integers<L, R>()) >
               comparable(right, left, both_integers<R, L>());
    }
    static const char* text() { return "is >"; }
    static const char* negation() { return "isn't >"; }
};
struct GreaterEqualOp {
    template <typename L, typename R>
    static bool holds(const L& left, const R& right) {
        return comparable(left, right, both_integers<L, R>()) >=
               comparable(right, left, both_integers<R, L>());
    }
    static const char* text() { return "is >="; }
    static const char* negation() { return "isn't >="; }
};

//! `value OP expected`, where OP is Op's operator.
template <typename Op, typename Expected>
class ComparisonMatcher {
  public:
    using is_gtest_matcher = void;
    explicit ComparisonMatcher(Expected expected) : expected_(std::move(expected)) {}
    template <typename T>
    bool MatchAndExplain(const T& value, MatchResultListener*) const {
        // The tested value is the left operand: Lt(5) applied to 3 asks 3 < 5 and matches, while 5
        // < 5 does not.
        return Op::holds(value, expected_);
    }
    void DescribeTo(std::ostream* os) const {
        *os << Op::text() << " " << PrintToString(expected_);
    }
    void DescribeNegationTo(std::ostream* os) const {
        *os << Op::negation() << " " << PrintToString(expected_);
    }

  private:
    // Owned by the matcher. For a pointer type only the pointer is held, so what it points to must
    // outlive the matcher.
    Expected expected_;
};

// A distinct one-parameter type for equality, which Matcher's constructor from a plain value and
// describe_like() name. It inherits the matching, the texts and the is_gtest_matcher marker.
template <typename T>
class EqMatcher : public ComparisonMatcher<EqualOp, T> {
  public:
    explicit EqMatcher(T expected) : ComparisonMatcher<EqualOp, T>(std::move(expected)) {}
};

//! A pointer (or smart pointer) that is null, or one that is not.
template <bool null>
class NullnessMatcher {
  public:
    using is_gtest_matcher = void;
    template <typename P>
    bool MatchAndExplain(const P& pointer, MatchResultListener*) const {
        // Comparing two booleans covers both forms: for a null pointer the left side is true,
        // which equals `null` in IsNull() and differs from it in NotNull().
        return (pointer == nullptr) == null;
    }
    void DescribeTo(std::ostream* os) const { *os << (null ? "is NULL" : "isn't NULL"); }
    void DescribeNegationTo(std::ostream* os) const { *os << (null ? "isn't NULL" : "is NULL"); }
};

//! A value that converts to `truth`.
template <bool truth>
class TruthMatcher {
  public:
    using is_gtest_matcher = void;
    template <typename T>
    bool MatchAndExplain(const T& value, MatchResultListener*) const {
        // The cast is explicit, so types with an explicit operator bool, such as std::unique_ptr,
        // are accepted.
        return static_cast<bool>(value) == truth;
    }
    void DescribeTo(std::ostream* os) const { *os << (truth ? "is true" : "is false"); }
    void DescribeNegationTo(std::ostream* os) const { *os << (truth ? "is false" : "is true"); }
};

//! The very object `object` refers to.
template <typename T>
class RefMatcher {
  public:
    using is_gtest_matcher = void;
    // Only the address is stored, so the object must outlive the matcher and every copy of it.
    explicit RefMatcher(T& object) : object_(&object) {}
    template <typename U>
    bool MatchAndExplain(const U& value, MatchResultListener* listener) const {
        *listener << "which is located @" << static_cast<const void*>(&value);
        // Identity is judged by address, so the value has to arrive by reference all the way; an
        // equal copy has another address and fails. Casting to void pointers lets T and U differ.
        return static_cast<const void*>(&value) == static_cast<const void*>(object_);
    }
    void DescribeTo(std::ostream* os) const {
        *os << "references the variable @" << static_cast<const void*>(object_) << " "
            << PrintToString(*object_);
    }
    void DescribeNegationTo(std::ostream* os) const {
        *os << "does not reference the variable @" << static_cast<const void*>(object_) << " "
            << PrintToString(*object_);
    }

  private:
    T* object_;
};

}  // namespace detail

//! Matches anything.
const detail::AnythingMatcher _ = {};

//! Matches any value of type T.
template <typename T>
Matcher<T> A() {
    // Wrapping the untyped matcher in Matcher<T> fixes the type, which `_` leaves open.
    return Matcher<T>(detail::AnythingMatcher());
}
template <typename T>
Matcher<T> An() {
    return A<T>();
}

// The argument is taken by value, so an array decays: Eq("ab") holds a const char*, not the
// characters.
template <typename T>
detail::EqMatcher<T> Eq(T expected) {
    return detail::EqMatcher<T>(std::move(expected));
}
template <typename T>
detail::ComparisonMatcher<detail::NotEqualOp, T> Ne(T expected) {
    return detail::ComparisonMatcher<detail::NotEqualOp, T>(std::move(expected));
}
template <typename T>
detail::ComparisonMatcher<detail::LessOp, T> Lt(T expected) {
    return detail::ComparisonMatcher<detail::LessOp, T>(std::move(expected));
}
template <typename T>
detail::ComparisonMatcher<detail::LessEqualOp, T> Le(T expected) {
    return detail::ComparisonMatcher<detail::LessEqualOp, T>(std::move(expected));
}
template <typename T>
detail::ComparisonMatcher<detail::GreaterOp, T> Gt(T expected) {
    return detail::ComparisonMatcher<detail::GreaterOp, T>(std::move(expected));
}
template <typename T>
detail::ComparisonMatcher<detail::GreaterEqualOp, T> Ge(T expected) {
    return detail::ComparisonMatcher<detail::GreaterEqualOp, T>(std::move(expected));
}

inline detail::NullnessMatcher<true> IsNull() {
    return {};
}
inline detail::NullnessMatcher<false> NotNull() {
    return {};
}
inline detail::TruthMatcher<true> IsTrue() {
    return {};
}
inline detail::TruthMatcher<false> IsFalse() {
    return {};
}

//! Matches a reference to `object` itself, not to an equal copy.
template <typename T>
detail::RefMatcher<T> Ref(T& object) {
    return detail::RefMatcher<T>(object);
}

// Defined here because it needs AnythingMatcher, which this header declares after including
// matcher_core.h. A default-constructed matcher accepts every value.
template <typename T>
Matcher<T>::Matcher() : Matcher(detail::AnythingMatcher()) {}

// Lets a plain value stand where a matcher is expected: Matcher<int>(5) wraps an EqMatcher and
// matches what equals 5.
template <typename T>
Matcher<T>::Matcher(const detail::bare_t<T>& value)
    : Matcher(detail::EqMatcher<detail::bare_t<T>>(value)) {}

}  // namespace testing
