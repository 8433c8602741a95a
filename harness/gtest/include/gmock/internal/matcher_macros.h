// MATCHER(name, description) and MATCHER_P ... MATCHER_P3: a matcher
// written as the body of its MatchAndExplain. The body sees the matched
// value as `arg` (of type `arg_type`), the listener as `result_listener`,
// and the parameters by their names (of types `p_type`, ...). The
// description may use `negation`; an empty one is made from the name and
// the parameters ("IsDivisibleBy" with 7: "is divisible by (divisor: 7)").
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "gmock/internal/matcher_core.h"

namespace testing {
namespace detail {

//! `description`, or when it is empty the words of `name` followed by the
//! parameters as `name: value` ("in range (low: 1, high: 5)"), in "not
//! (...)" for the negation.
std::string matcher_macro_description(const char* name, bool negation,
                                      const std::string& description,
                                      const std::vector<std::string>& parameters);

}  // namespace detail
}  // namespace testing

// A matcher's body may ignore `arg` or `result_listener`, and a description may ignore `negation`.
// The attribute keeps the user's build from warning about those unused parameters.
#define GMOCK_QOR_UNUSED_ __attribute__((unused))
// Removes the parentheses around a macro argument. A constructor with several parameters contains
// commas, which would split it into several arguments if it were passed bare. The class macro
// writes this name directly before the parenthesised constructor, so the preprocessor's rescan
// sees a call and leaves only the contents. For MATCHER the argument is `()`, which leaves
// nothing, so the class keeps its implicit default constructor.
#define GMOCK_QOR_STRIP_(...) __VA_ARGS__

// The class of a MATCHER: `class_name` names it, `members` declares the
// parameters, `constructor` (in parentheses) sets them, `printed` lists
// them as `name: value`.
#define GMOCK_QOR_MATCHER_CLASS_(name, class_name, description, members, constructor, printed)  \
    class class_name {                                                                          \
      public:                                                                                   \
        using is_gtest_matcher = void;                                                          \
        GMOCK_QOR_STRIP_ constructor template <typename arg_type>                               \
        bool MatchAndExplain(const arg_type& arg GMOCK_QOR_UNUSED_,                             \
                             ::testing::MatchResultListener* result_listener                    \
                                 GMOCK_QOR_UNUSED_) const;                                      \
        void DescribeTo(::std::ostream* gmock_os) const { *gmock_os << gmock_describe(false); } \
        void DescribeNegationTo(::std::ostream* gmock_os) const {                               \
            *gmock_os << gmock_describe(true);                                                  \
        }                                                                                       \
        members                                                                                 \
                                                                                                \
            private : ::std::string                                                             \
                      gmock_describe(bool negation GMOCK_QOR_UNUSED_) const {                   \
            return ::testing::detail::matcher_macro_description(#name, negation, (description), \
                                                                printed);                       \
        }                                                                                       \
    }

// Used inside the generated class, where `p` names the data member: a member `divisor` holding 7
// gives "divisor: 7". The parameter's spelling therefore ends up in the failure text, and renaming
// it changes that text. Its type must be one PrintToString accepts.
#define GMOCK_QOR_PRINTED_(p) (::std::string(#p ": ") + ::testing::PrintToString(p))

// Expands to a class, a function that creates it, and the head of MatchAndExplain without a body,
// so the braces the user writes next become that body. `MATCHER(IsEven, "") { return arg % 2 == 0;
// }` defines IsEvenMatcher and IsEven(). Use it at namespace scope, because a class local to a
// function cannot have member templates. The body is instantiated for each type of matched value.
// The description is an expression evaluated whenever the matcher is described, and a comma in it
// needs parentheses around it.
#define MATCHER(name, description)                                        \
    GMOCK_QOR_MATCHER_CLASS_(name, name##Matcher, description, , (), {}); \
    inline name##Matcher name() {                                         \
        return {};                                                        \
    }                                                                     \
    template <typename arg_type>                                          \
    bool name##Matcher::MatchAndExplain(                                  \
        const arg_type& arg GMOCK_QOR_UNUSED_,                            \
        ::testing::MatchResultListener* result_listener GMOCK_QOR_UNUSED_) const

// The class is a template over the parameter's type, which the creating function deduces by value:
// a string literal is held as a `const char*`, so only the pointer is copied. The constructor's
// parameter has the `gmock_` prefix to keep it apart from the member of the user's name, which the
// body and the description read. The definition needs two template headers, the outer for the
// class and the inner for `arg_type`. The one-element list of printed parameters has no comma, so
// plain braces are enough.
#define MATCHER_P(name, p0, description)                                      \
    template <typename p0##_type>                                             \
    GMOCK_QOR_MATCHER_CLASS_(name, name##MatcherP, description, p0##_type p0; \
                             ,                                                \
                             (explicit name##MatcherP(p0##_type gmock_p0)     \
                              : p0(gmock_p0){}),                              \
                             {GMOCK_QOR_PRINTED_(p0)});                       \
    template <typename p0##_type>                                             \
    name##MatcherP<p0##_type> name(p0##_type gmock_p0) {                      \
        return name##MatcherP<p0##_type>(gmock_p0);                           \
    }                                                                         \
    template <typename p0##_type>                                             \
    template <typename arg_type>                                              \
    bool name##MatcherP<p0##_type>::MatchAndExplain(                          \
        const arg_type& arg GMOCK_QOR_UNUSED_,                                \
        ::testing::MatchResultListener* result_listener GMOCK_QOR_UNUSED_) const

// Each parameter has its own type, so values 1 and 5.0 give a class over int and double. Braces do
// not shield commas from the preprocessor, so the printed list stands in parentheses, and it then
// has to name its vector type because a parenthesised brace list is not an expression. The class
// suffix differs for each number of parameters, and the creating functions overload on that
// number, so one matcher name can serve several of these macros.
#define MATCHER_P2(name, p0, p1, description)                                            \
    template <typename p0##_type, typename p1##_type>                                    \
    GMOCK_QOR_MATCHER_CLASS_(                                                            \
        name, name##MatcherP2, description, p0##_type p0; p1##_type p1;                  \
        ,                                                                                \
        (name##MatcherP2(p0##_type gmock_p0, p1##_type gmock_p1)                         \
         : p0(gmock_p0), p1(gmock_p1){}),                                                \
        (::std::vector<::std::string>{GMOCK_QOR_PRINTED_(p0), GMOCK_QOR_PRINTED_(p1)})); \
    template <typename p0##_type, typename p1##_type>                                    \
    name##MatcherP2<p0##_type, p1##_type> name(p0##_type gmock_p0, p1##_type gmock_p1) { \
        return name##MatcherP2<p0##_type, p1##_type>(gmock_p0, gmock_p1);                \
    }                                                                                    \
    template <typename p0##_type, typename p1##_type>                                    \
    template <typename arg_type>                                                         \
    bool name##MatcherP2<p0##_type, p1##_type>::MatchAndExplain(                         \
        const arg_type& arg GMOCK_QOR_UNUSED_,                                           \
        ::testing::MatchResultListener* result_listener GMOCK_QOR_UNUSED_) const

// Follows the two-parameter form. A change in the number of parameters has to be made together in
// the template headers, the members, the constructor, the printed list, the creating function and
// the final definition. The members are declared in the order in which the constructor initialises
// them.
#define MATCHER_P3(name, p0, p1, p2, description)                                                 \
    template <typename p0##_type, typename p1##_type, typename p2##_type>                         \
    GMOCK_QOR_MATCHER_CLASS_(                                                                     \
        name, name##MatcherP3, description, p0##_type p0; p1##_type p1; p2##_type p2;             \
        ,                                                                                         \
        (name##MatcherP3(p0##_type gmock_p0, p1##_type gmock_p1, p2##_type gmock_p2)              \
         : p0(gmock_p0), p1(gmock_p1), p2(gmock_p2){}),                                           \
        (::std::vector<::std::string>{GMOCK_QOR_PRINTED_(p0), GMOCK_QOR_PRINTED_(p1),             \
                                      GMOCK_QOR_PRINTED_(p2)}));                                  \
    template <typename p0##_type, typename p1##_type, typename p2##_type>                         \
    name##MatcherP3<p0##_type, p1##_type, p2##_type> name(p0##_type gmock_p0, p1##_type gmock_p1, \
                                                          p2##_type gmock_p2) {                   \
        return name##MatcherP3<p0##_type, p1##_type, p2##_type>(gmock_p0, gmock_p1, gmock_p2);    \
    }                                                                                             \
    template <typename p0##_type, typename p1##_type, typename p2##_type>                         \
    template <typename arg_type>                                                                  \
    bool name##MatcherP3<p0##_type, p1##_type, p2##_type>::MatchAndExplain(                       \
        const arg_type& arg GMOCK_QOR_UNUSED_,                                                    \
        ::testing::MatchResultListener* result_listener GMOCK_QOR_UNUSED_) const
