// Matchers that look at a part of the value, or at what it leads to:
// Pointee, Field, Property, Key, Pair, Optional, ResultOf and Truly.
#pragma once

#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

#include "gmock/internal/described.h"
#include "gmock/internal/matcher_core.h"
#include "gmock/internal/printed_value.h"

namespace testing {
namespace detail {

//! Writes `value`, its type when the name is short or plain, and, when there
//! is one, `, explanation` of the verdict of `matcher` on it.
template <typename M, typename T>
bool match_print_and_explain(const M& matcher, const T& value, MatchResultListener* listener) {
    // The matcher runs first and its explanation is held in the verdict, so the value can be
    // written ahead of it. Writing straight to the listener would reverse the two.
    const Verdict verdict = judge(matcher, value);
    *listener << printed_with_type(value);
    add_explanation(verdict.explanation, listener);
    return verdict.matched;
}

// P may be any type that compares with nullptr and has operator*, which covers raw and smart
// pointers.
template <typename M>
class PointeeMatcher {
  public:
    using is_gtest_matcher = void;
    explicit PointeeMatcher(M matcher) : matcher_(std::move(matcher)) {}
    template <typename P>
    bool MatchAndExplain(const P& pointer, MatchResultListener* listener) const {
        // Null fails whatever the inner matcher is, even one that accepts anything, and it must be
        // tested before the dereference below.
        if (pointer == nullptr)
            return false;
        *listener << "which points to ";
        return match_print_and_explain(matcher_, *pointer, listener);
    }
    void DescribeTo(std::ostream* os) const {
        *os << "points to a value that ";
        describe(matcher_, os);
    }
    void DescribeNegationTo(std::ostream* os) const {
        *os << "does not point to a value that ";
        // The inner description stays positive because the sentence before it carries the
        // negation. That way the text also holds for a null pointer, which points to no value at
        // all.
        describe(matcher_, os);
    }

  private:
    M matcher_;
};

// An object matched through a member is the object, or what a pointer to it
// points to.
template <typename T>
const T* object_pointer(const T& object, std::false_type) {
    // The result points into the caller's value and is never null; it must not outlive that value.
    return &object;
}
// Chosen by std::is_pointer, so a smart pointer counts as an object, not as a pointer to one. Two
// overloads are needed because `*pointer` would not compile for a plain object. The return type
// keeps the pointee's constness.
template <typename P>
auto object_pointer(const P& pointer, std::true_type) -> decltype(&*pointer) {
    return pointer == nullptr ? nullptr : &*pointer;
}

//! The part of an object that `Access` takes (a field or a property), named
//! "given field", "field `name`", ...
template <typename Access, typename M>
class MemberMatcher {
  public:
    using is_gtest_matcher = void;
    // `whose` must end in a space, since the text that follows it is appended directly.
    MemberMatcher(Access access, std::string whose, M matcher)
        : access_(std::move(access)), whose_(std::move(whose)), matcher_(std::move(matcher)) {}
    template <typename T>
    bool MatchAndExplain(const T& value, MatchResultListener* listener) const {
        const auto object = object_pointer(value, std::is_pointer<T>());
        // Can only be true when the matched value is itself a pointer; the test comes before
        // `*object` is used.
        if (object == nullptr) {
            *listener << "which points to NULL";
            return false;
        }
        // The pieces form one sentence: a pointer matched by a field named `age` gives "which
        // points to an object whose field `age` is " and then the field's value.
        if (std::is_pointer<T>::value)
            *listener << "which points to an object ";
        *listener << whose_ << "is ";
        // A property that returns by value yields a temporary here. It is bound to a const
        // reference and lives until the call has finished, so it can be judged and printed.
        return match_print_and_explain(matcher_, access_(*object), listener);
    }
    void DescribeTo(std::ostream* os) const {
        *os << "is an object " << whose_;
        describe(matcher_, os);
    }
    void DescribeNegationTo(std::ostream* os) const {
        *os << "is an object " << whose_;
        // Only the member's condition is negated; the words about the object stay the same in both
        // descriptions.
        describe(matcher_, os, true);
    }

  private:
    Access access_;
    std::string whose_;
    M matcher_;
};

// Returns a reference into the object, so the field is not copied and may be of a type that cannot
// be.
template <typename Class, typename FieldType>
struct FieldAccess {
    FieldType Class::*field;
    const FieldType& operator()(const Class& object) const { return object.*field; }
};

// Passes on exactly what the member function returns, whether a value or a reference.
template <typename Class, typename Result>
struct PropertyAccess {
    Result (Class::*property)() const;
    Result operator()(const Class& object) const { return (object.*property)(); }
};

// A pointer to a `const&` member function has a different type from a pointer to a plain const
// one, so it needs its own holder. The object is an lvalue here, as that qualifier permits.
template <typename Class, typename Result>
struct ReferencePropertyAccess {
    Result (Class::*property)() const&;
    Result operator()(const Class& object) const { return (object.*property)(); }
};

//! The first member of a pair (a map's entry) matches.
template <typename M>
class KeyMatcher {
  public:
    using is_gtest_matcher = void;
    explicit KeyMatcher(M matcher) : matcher_(std::move(matcher)) {}
    template <typename P>
    bool MatchAndExplain(const P& pair, MatchResultListener* listener) const {
        const Verdict verdict = judge(matcher_, pair.first);
        // The key itself is not printed, so without an explanation from the inner matcher nothing
        // is written at all.
        if (!verdict.explanation.empty())
            *listener << "whose first field is a value " << verdict.explanation;
        return verdict.matched;
    }
    void DescribeTo(std::ostream* os) const {
        *os << "has a key that ";
        describe(matcher_, os);
    }
    void DescribeNegationTo(std::ostream* os) const {
        *os << "doesn't have a key that ";
        describe(matcher_, os);
    }

  private:
    M matcher_;
};

// Both members must match. The first is judged first, and when it fails the second is never
// judged, so the explanation names only the first failure.
template <typename First, typename Second>
class PairMatcher {
  public:
    using is_gtest_matcher = void;
    PairMatcher(First first, Second second)
        : first_(std::move(first)), second_(std::move(second)) {}
    template <typename P>
    bool MatchAndExplain(const P& pair, MatchResultListener* listener) const {
        const Verdict first = judge(first_, pair.first);
        if (!first.matched) {
            *listener << "whose first field does not match";
            add_explanation(first.explanation, listener);
            return false;
        }
        const Verdict second = judge(second_, pair.second);
        if (!second.matched) {
            *listener << "whose second field does not match";
            add_explanation(second.explanation, listener);
            return false;
        }
        // Reached only when both matched, so whatever explanations there are describe successes.
        explain_success(first.explanation, second.explanation, listener);
        return true;
    }
    void DescribeTo(std::ostream* os) const {
        *os << "has a first field that ";
        describe(first_, os);
        *os << ", and has a second field that ";
        describe(second_, os);
    }
    void DescribeNegationTo(std::ostream* os) const {
        *os << "has a first field that ";
        // The opposite of "both match" is "at least one does not", hence each part is negated and
        // they are joined by "or".
        describe(first_, os, true);
        *os << ", or has a second field that ";
        describe(second_, os, true);
    }

  private:
    static void explain_success(const std::string& first, const std::string& second,
                                MatchResultListener* listener) {
        *listener << "whose both fields match";
        if (!first.empty())
            *listener << ", where the first field is a value " << first;
        // The joining word depends on whether the first part was written. With both explanations
        // the text runs ", where the first field is a value X, and the second field is a value Y";
        // with only the second it is ", where the second field is a value Y".
        if (!second.empty())
            *listener << (first.empty() ? ", where " : ", and ") << "the second field is a value "
                      << second;
    }

    First first_;
    Second second_;
};

//! An engaged optional (anything that tests as a bool and has operator*)
//! whose value matches.
template <typename M>
class OptionalMatcher {
  public:
    using is_gtest_matcher = void;
    explicit OptionalMatcher(M matcher) : matcher_(std::move(matcher)) {}
    template <typename O>
    bool MatchAndExplain(const O& optional, MatchResultListener* listener) const {
        // Must come before the dereference, because an empty optional has no value to read. A null
        // pointer also passes through here as not engaged.
        if (!optional) {
            *listener << "which is not engaged";
            return false;
        }
        // The value is judged before anything is written because the wording depends on the
        // verdict: 5 gives "whose value 5 matches" or "whose value 5 doesn't match".
        const Verdict verdict = judge(matcher_, *optional);
        *listener << "whose value " << PrintToString(*optional)
                  << (verdict.matched ? " matches" : " doesn't match");
        add_explanation(verdict.explanation, listener);
        return verdict.matched;
    }
    void DescribeTo(std::ostream* os) const {
        *os << "value ";
        describe(matcher_, os);
    }
    void DescribeNegationTo(std::ostream* os) const {
        *os << "value ";
        describe(matcher_, os, true);
    }

  private:
    M matcher_;
};

// The matcher sees the function's result, never the original value. The function is called through
// a const member, so a function object needs a const operator(), and a mutable lambda does not
// compile.
template <typename F, typename M>
class ResultOfMatcher {
  public:
    using is_gtest_matcher = void;
    ResultOfMatcher(F function, M matcher)
        : function_(std::move(function)), matcher_(std::move(matcher)) {}
    template <typename T>
    bool MatchAndExplain(const T& value, MatchResultListener* listener) const {
        *listener << "which is mapped by the given callable to ";
        // The function runs once per match, and its result is both judged and printed, so the text
        // shows the very value that was tested.
        return match_print_and_explain(matcher_, function_(value), listener);
    }
    void DescribeTo(std::ostream* os) const {
        *os << "is mapped by the given callable to a value that ";
        describe(matcher_, os);
    }
    void DescribeNegationTo(std::ostream* os) const {
        *os << "is mapped by the given callable to a value that ";
        describe(matcher_, os, true);
    }

  private:
    F function_;
    M matcher_;
};

template <typename Predicate>
class TrulyMatcher {
  public:
    using is_gtest_matcher = void;
    explicit TrulyMatcher(Predicate predicate) : predicate_(std::move(predicate)) {}
    template <typename T>
    bool MatchAndExplain(const T& value, MatchResultListener*) const {
        // The explicit conversion admits predicates whose result is not a bool, such as a count,
        // where 0 fails and 3 matches, or a class with an explicit operator bool.
        return static_cast<bool>(predicate_(value));
    }
    void DescribeTo(std::ostream* os) const { *os << "satisfies the given predicate"; }
    void DescribeNegationTo(std::ostream* os) const {
        *os << "doesn't satisfy the given predicate";
    }

  private:
    Predicate predicate_;
};

}  // namespace detail

//! A pointer (raw or smart) to a value that matches.
template <typename M>
detail::PointeeMatcher<M> Pointee(M matcher) {
    return detail::PointeeMatcher<M>(std::move(matcher));
}

//! An object (or pointer to one) whose field matches.
template <typename Class, typename FieldType, typename M>
detail::MemberMatcher<detail::FieldAccess<Class, FieldType>, M> Field(FieldType Class::*field,
                                                                      M matcher) {
    // The braces call the three-argument constructor, which is why that constructor is not
    // explicit.
    return {detail::FieldAccess<Class, FieldType>{field}, "whose given field ", std::move(matcher)};
}
template <typename Class, typename FieldType, typename M>
detail::MemberMatcher<detail::FieldAccess<Class, FieldType>, M> Field(const std::string& name,
                                                                      FieldType Class::*field,
                                                                      M matcher) {
    // The name is used only in the text, and nothing ties it to the member that `field` selects.
    return {detail::FieldAccess<Class, FieldType>{field}, "whose field `" + name + "` ",
            std::move(matcher)};
}

//! An object (or pointer to one) whose const member function returns a
//! value that matches.
template <typename Class, typename Result, typename M>
detail::MemberMatcher<detail::PropertyAccess<Class, Result>, M> Property(Result (Class::*property)()
                                                                             const,
                                                                         M matcher) {
    return {detail::PropertyAccess<Class, Result>{property}, "whose given property ",
            std::move(matcher)};
}
template <typename Class, typename Result, typename M>
detail::MemberMatcher<detail::PropertyAccess<Class, Result>, M> Property(const std::string& name,
                                                                         Result (Class::*property)()
                                                                             const,
                                                                         M matcher) {
    return {detail::PropertyAccess<Class, Result>{property}, "whose property `" + name + "` ",
            std::move(matcher)};
}
// Overload for `const&` member functions, whose pointers do not convert to the plain const form
// taken above.
template <typename Class, typename Result, typename M>
detail::MemberMatcher<detail::ReferencePropertyAccess<Class, Result>, M> Property(
    Result (Class::*property)() const&, M matcher) {
    return {detail::ReferencePropertyAccess<Class, Result>{property}, "whose given property ",
            std::move(matcher)};
}

//! A pair (a map's entry) whose key matches.
template <typename M>
detail::KeyMatcher<M> Key(M matcher) {
    return detail::KeyMatcher<M>(std::move(matcher));
}

//! A pair whose members match, the first `first`, the second `second`.
template <typename First, typename Second>
detail::PairMatcher<First, Second> Pair(First first, Second second) {
    // The two types are deduced separately and by value, so either argument may be a matcher or a
    // plain value.
    return detail::PairMatcher<First, Second>(std::move(first), std::move(second));
}

//! An engaged optional whose value matches.
template <typename M>
detail::OptionalMatcher<M> Optional(M matcher) {
    return detail::OptionalMatcher<M>(std::move(matcher));
}

//! A value whose image under `function` matches.
template <typename F, typename M>
detail::ResultOfMatcher<F, M> ResultOf(F function, M matcher) {
    // A function name is kept as a pointer and a lambda as an object. Whatever a lambda captures
    // by reference must outlive the matcher.
    return detail::ResultOfMatcher<F, M>(std::move(function), std::move(matcher));
}

//! A value for which `predicate` returns true.
template <typename Predicate>
detail::TrulyMatcher<Predicate> Truly(Predicate predicate) {
    return detail::TrulyMatcher<Predicate>(std::move(predicate));
}

}  // namespace testing
