// MOCK_METHOD(ReturnType, Name, (Args...), (Qualifiers...)) and the older
// MOCK_METHODn(Name, Signature) / MOCK_CONST_METHODn forms; EXPECT_CALL and
// ON_CALL. A mocked method calls its FunctionMocker; beside it,
// gmock_Name(matchers...) gives EXPECT_CALL(mock, Name(matchers...)) the
// expectation to set. Qualifiers: const, override, noexcept, ref(&), ref(&&),
// Calltype(...). Types with commas must be named by an alias.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

#include "gmock/internal/mock_function.h"

namespace testing {
namespace detail {

// Turns a one-line macro into a member function that passes its arguments to a FunctionMocker
// member, plus gmock_ twins that return a CallPattern from the same mocker. MOCK_METHOD counts its
// arguments, sorts the qualifiers into five fixed slots and works out the arity, while the
// numbered older forms supply both directly; both end in GMOCK_QOR_MOCK_. That macro uses the
// arity to pick the numbered parameter, forwarding and matcher lists, whose types come from
// function_parts. EXPECT_CALL and ON_CALL reach the mocker through the twins. The primary template
// is only declared, so anything but a plain function type stops the build.
template <typename F>
struct function_parts;
// Matches the plain form R(Args...); a signature with a trailing const, & or (since C++17)
// noexcept is a different type and finds no definition, which is why qualifiers travel apart from
// the function type. The language has already dropped top-level const and turned arrays into
// pointers in a function type, so int(const int, char[4]) gives the arguments int and char*.
template <typename R, typename... Args>
struct function_parts<R(Args...)> {
    using result = R;
    using arguments = std::tuple<Args...>;
};

//! T itself, to spell a pointer to a function type.
template <typename T>
using same_t = T;

//! The result type of a function type.
template <typename F>
using result_t = typename function_parts<F>::result;

//! The type of a function type's argument `index`.
template <typename F, std::size_t index>
using argument_t = typename std::tuple_element<index, typename function_parts<F>::arguments>::type;

}  // namespace detail
}  // namespace testing

// Operands of ## are pasted unexpanded, so this outer layer lets both arguments expand first.
// Without it, joining a name to __LINE__ would give the word __LINE__ at its end instead of the
// number.
#define GMOCK_QOR_CAT_(a, b) GMOCK_QOR_CAT_INNER_(a, b)
// The pasted result is scanned again, so a joined name that is itself a macro goes on to expand.
// The arity and qualifier tables below rely on this.
#define GMOCK_QOR_CAT_INNER_(a, b) a##b
// Written in front of an argument that brings its own parentheses, as in GMOCK_QOR_STRIP_ F, this
// becomes a call and drops them: (int(int, int)) becomes int(int, int). The parentheses let text
// with commas travel through several macros as one argument.
#define GMOCK_QOR_STRIP_(...) __VA_ARGS__
// Yields whatever stands in 17th place, so a caller gets its answer by putting its own arguments
// in front of a fixed list and shifting that list to the right. The variadic tail swallows the
// rest; the closing ~ of the callers keeps it from being empty when they pass a single argument.
#define GMOCK_QOR_PICK_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, n, \
                        ...)                                                                      \
    n
// Three arguments push the descending list three places along, so 17th place holds its 14th entry,
// which is 3. The answer is right for 1 to 16 arguments. An empty list still counts as one empty
// argument and gives 1, which GMOCK_QOR_ARITY_ has to correct.
#define GMOCK_QOR_COUNT_(...) \
    GMOCK_QOR_PICK_(__VA_ARGS__, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, ~)
// The same shift with yes and no as answers: one argument, or an empty list, lands on the 0, and
// two to 16 arguments land on a 1.
#define GMOCK_QOR_HAS_COMMA_(...) \
    GMOCK_QOR_PICK_(__VA_ARGS__, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, ~)
// An argument list is empty when only the probe followed by () makes a comma.
#define GMOCK_QOR_PROBE_(...) ,
// Joins three comma tests into a three-digit name: the list between the probe and (), the list
// alone, and the list after the probe. An empty list gives 100, the one pattern defined as a
// macro. By contrast int gives 000 and int, int gives 111. A list that starts with parentheses,
// such as (x), calls the probe by itself and gives 101, so the third digit is what keeps it apart
// from an empty one.
#define GMOCK_QOR_IS_EMPTY_(...)                                             \
    GMOCK_QOR_HAS_COMMA_(GMOCK_QOR_CAT_(                                     \
        GMOCK_QOR_EMPTY_CASE_,                                               \
        GMOCK_QOR_CAT_(GMOCK_QOR_HAS_COMMA_(GMOCK_QOR_PROBE_ __VA_ARGS__()), \
                       GMOCK_QOR_CAT_(GMOCK_QOR_HAS_COMMA_(__VA_ARGS__),     \
                                      GMOCK_QOR_HAS_COMMA_(GMOCK_QOR_PROBE_ __VA_ARGS__)))))
// Expands to a comma, so the outer GMOCK_QOR_HAS_COMMA_ sees two arguments and answers 1. Other
// digit patterns stay a single undefined name, which holds no comma and answers 0.
#define GMOCK_QOR_EMPTY_CASE_100 ,
// The emptiness answer picks one of the two macros below, which is then called with the same list:
// () gives 0, (int) gives 1 and (int, char) gives 2.
#define GMOCK_QOR_ARITY_(...) \
    GMOCK_QOR_CAT_(GMOCK_QOR_ARITY_EMPTY_, GMOCK_QOR_IS_EMPTY_(__VA_ARGS__))(__VA_ARGS__)
#define GMOCK_QOR_ARITY_EMPTY_1(...) 0
// Reached when the list has at least one token. A list spelled (void) therefore counts as 1
// although its function type has no argument 0, so a method without arguments must be written with
// ().
#define GMOCK_QOR_ARITY_EMPTY_0(...) GMOCK_QOR_COUNT_(__VA_ARGS__)

// Each qualifier becomes its piece of the declaration; a qualifier not listed here
// stays an unknown name and stops the build.
#define GMOCK_QOR_EACH_(kind, ...) \
    GMOCK_QOR_CAT_(GMOCK_QOR_EACH_, GMOCK_QOR_COUNT_(__VA_ARGS__))(kind, __VA_ARGS__)
// The underscore is pasted to the first token of a and the rest follows unchanged. With kind
// GMOCK_QOR_REF, ref(&) becomes GMOCK_QOR_REF_ref followed by (&), which is a call to that table
// entry. An empty a leaves the underscore alone, which is why each table also has an entry with
// nothing after it.
#define GMOCK_QOR_EACH_1(k, a) GMOCK_QOR_CAT_(k, _##a)
// A macro does not expand again inside its own expansion, so the walk over the list needs one
// numbered macro for each length. Each handles the first qualifier and hands the rest to the next
// lower number.
#define GMOCK_QOR_EACH_2(k, a, ...) GMOCK_QOR_CAT_(k, _##a) GMOCK_QOR_EACH_1(k, __VA_ARGS__)
#define GMOCK_QOR_EACH_3(k, a, ...) GMOCK_QOR_CAT_(k, _##a) GMOCK_QOR_EACH_2(k, __VA_ARGS__)
#define GMOCK_QOR_EACH_4(k, a, ...) GMOCK_QOR_CAT_(k, _##a) GMOCK_QOR_EACH_3(k, __VA_ARGS__)
#define GMOCK_QOR_EACH_5(k, a, ...) GMOCK_QOR_CAT_(k, _##a) GMOCK_QOR_EACH_4(k, __VA_ARGS__)
// Six is the longest list supported; a seventh qualifier would ask for GMOCK_QOR_EACH_7, which is
// not defined.
#define GMOCK_QOR_EACH_6(k, a, ...) GMOCK_QOR_CAT_(k, _##a) GMOCK_QOR_EACH_5(k, __VA_ARGS__)

#define GMOCK_QOR_CONST_
// Five tables start here, one for each slot of the declaration. The whole qualifier list runs
// through each of them, so a table keeps its own qualifier and maps the others to nothing.
// Supporting a new qualifier means adding an entry to all five, not just to the one that keeps it.
#define GMOCK_QOR_CONST_const const
#define GMOCK_QOR_CONST_override
#define GMOCK_QOR_CONST_noexcept
// Takes a parameter so that the operand vanishes together with the name; an entry without one
// would leave (&) standing in the declaration.
#define GMOCK_QOR_CONST_ref(x)
#define GMOCK_QOR_CONST_Calltype(x)
#define GMOCK_QOR_REF_
#define GMOCK_QOR_REF_const
#define GMOCK_QOR_REF_override
#define GMOCK_QOR_REF_noexcept
// Hands back the operand, & or &&. It goes on the mocked method and on its gmock_ twins alike, so
// an object that may call the one may call the others.
#define GMOCK_QOR_REF_ref(x) x
#define GMOCK_QOR_REF_Calltype(x)
#define GMOCK_QOR_NOEXCEPT_
#define GMOCK_QOR_NOEXCEPT_const
#define GMOCK_QOR_NOEXCEPT_override
// Goes on the mocked method and not on the twins. In such a method an exception that leaves the
// mocker's invoke call ends the program through std::terminate.
#define GMOCK_QOR_NOEXCEPT_noexcept noexcept
#define GMOCK_QOR_NOEXCEPT_ref(x)
#define GMOCK_QOR_NOEXCEPT_Calltype(x)
#define GMOCK_QOR_OVERRIDE_
#define GMOCK_QOR_OVERRIDE_const
// Kept off the gmock_ twins, which are new functions: override on them would not compile unless a
// base class declared matching virtual ones.
#define GMOCK_QOR_OVERRIDE_override override
#define GMOCK_QOR_OVERRIDE_noexcept
#define GMOCK_QOR_OVERRIDE_ref(x)
#define GMOCK_QOR_OVERRIDE_Calltype(x)
#define GMOCK_QOR_CALLTYPE_
#define GMOCK_QOR_CALLTYPE_const
#define GMOCK_QOR_CALLTYPE_override
#define GMOCK_QOR_CALLTYPE_noexcept
#define GMOCK_QOR_CALLTYPE_ref(x)
// The operand lands between the result type and the method name, where a calling convention such
// as __stdcall belongs. The twins do without it.
#define GMOCK_QOR_CALLTYPE_Calltype(x) x

// F must still have its parentheses here. The type is read from the function type and not from the
// written parameter, so parameter names in Args do no harm: for F = (int(long a, char b)), index 1
// gives char. An index past the last argument fails to compile in std::tuple_element.
#define GMOCK_QOR_ARG_(F, i) ::testing::detail::argument_t<GMOCK_QOR_STRIP_ F, i>
// The number pasted in GMOCK_QOR_MOCK_ selects one macro from each family, so arity 0 needs its
// empty entries too. The PARAMS and MATCHERS lists fill a whole parameter list and have no leading
// comma. The FORWARD, MATCHER_ARGS and ANY lists follow fixed arguments and bring their own, so
// that at arity 0 no stray comma is left.
#define GMOCK_QOR_PARAMS_0(F)
#define GMOCK_QOR_FORWARD_0(F)
#define GMOCK_QOR_MATCHERS_0(F)
#define GMOCK_QOR_MATCHER_ARGS_0
// The names gmock_a0, gmock_a1 and so on are a contract between the families: the forwarding list
// refers to the parameters declared here, so a rename has to be made in both.
#define GMOCK_QOR_PARAMS_1(F) GMOCK_QOR_ARG_(F, 0) gmock_a0
// Forwarding with the declared type passes a by-value parameter on as an rvalue, so a move-only
// argument such as std::unique_ptr<int> can get through. A parameter of type int& stays an lvalue
// and still refers to the caller's object.
#define GMOCK_QOR_FORWARD_1(F) , ::std::forward<GMOCK_QOR_ARG_(F, 0)>(gmock_a0)
// Taken by const reference so that a temporary matcher, made from what is written in EXPECT_CALL,
// can bind to it.
#define GMOCK_QOR_MATCHERS_1(F) const ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>& gmock_a0
// Only names are passed on, with no types, so this family takes no F and is used without
// parentheses.
#define GMOCK_QOR_MATCHER_ARGS_1 , gmock_a0
#define GMOCK_QOR_PARAMS_2(F) GMOCK_QOR_ARG_(F, 0) gmock_a0, GMOCK_QOR_ARG_(F, 1) gmock_a1
// With F = (void(int&, std::string)) this becomes a comma, then gmock_a0 as an int& lvalue and
// gmock_a1 as a std::string rvalue, which the mocker may move from.
#define GMOCK_QOR_FORWARD_2(F) \
    , ::std::forward<GMOCK_QOR_ARG_(F, 0)>(gmock_a0), ::std::forward<GMOCK_QOR_ARG_(F, 1)>(gmock_a1)
// The index and the digit in the name rise together. If they got out of step, a matcher would be
// typed for one argument and handed on in the place of another.
#define GMOCK_QOR_MATCHERS_2(F)                              \
    const ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>&gmock_a0, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>&gmock_a1
#define GMOCK_QOR_MATCHER_ARGS_2 , gmock_a0, gmock_a1
#define GMOCK_QOR_PARAMS_3(F) \
    GMOCK_QOR_ARG_(F, 0) gmock_a0, GMOCK_QOR_ARG_(F, 1) gmock_a1, GMOCK_QOR_ARG_(F, 2) gmock_a2
#define GMOCK_QOR_FORWARD_3(F)                          \
    , ::std::forward<GMOCK_QOR_ARG_(F, 0)>(gmock_a0),   \
        ::std::forward<GMOCK_QOR_ARG_(F, 1)>(gmock_a1), \
        ::std::forward<GMOCK_QOR_ARG_(F, 2)>(gmock_a2)
#define GMOCK_QOR_MATCHERS_3(F)                                  \
    const ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>&gmock_a0,     \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>&gmock_a1, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>&gmock_a2
#define GMOCK_QOR_MATCHER_ARGS_3 , gmock_a0, gmock_a1, gmock_a2
// From here on each set repeats the one before it and adds one last entry. A change to the form of
// an entry has to be made at each arity, since the sets do not build on each other.
#define GMOCK_QOR_PARAMS_4(F)                                               \
    GMOCK_QOR_ARG_(F, 0)                                                    \
    gmock_a0, GMOCK_QOR_ARG_(F, 1) gmock_a1, GMOCK_QOR_ARG_(F, 2) gmock_a2, \
        GMOCK_QOR_ARG_(F, 3) gmock_a3
#define GMOCK_QOR_FORWARD_4(F)                          \
    , ::std::forward<GMOCK_QOR_ARG_(F, 0)>(gmock_a0),   \
        ::std::forward<GMOCK_QOR_ARG_(F, 1)>(gmock_a1), \
        ::std::forward<GMOCK_QOR_ARG_(F, 2)>(gmock_a2), \
        ::std::forward<GMOCK_QOR_ARG_(F, 3)>(gmock_a3)
#define GMOCK_QOR_MATCHERS_4(F)                                  \
    const ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>&gmock_a0,     \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>&gmock_a1, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>&gmock_a2, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>&gmock_a3
#define GMOCK_QOR_MATCHER_ARGS_4 , gmock_a0, gmock_a1, gmock_a2, gmock_a3
#define GMOCK_QOR_PARAMS_5(F)                                               \
    GMOCK_QOR_ARG_(F, 0)                                                    \
    gmock_a0, GMOCK_QOR_ARG_(F, 1) gmock_a1, GMOCK_QOR_ARG_(F, 2) gmock_a2, \
        GMOCK_QOR_ARG_(F, 3) gmock_a3, GMOCK_QOR_ARG_(F, 4) gmock_a4
#define GMOCK_QOR_FORWARD_5(F)                          \
    , ::std::forward<GMOCK_QOR_ARG_(F, 0)>(gmock_a0),   \
        ::std::forward<GMOCK_QOR_ARG_(F, 1)>(gmock_a1), \
        ::std::forward<GMOCK_QOR_ARG_(F, 2)>(gmock_a2), \
        ::std::forward<GMOCK_QOR_ARG_(F, 3)>(gmock_a3), \
        ::std::forward<GMOCK_QOR_ARG_(F, 4)>(gmock_a4)
#define GMOCK_QOR_MATCHERS_5(F)                                  \
    const ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>&gmock_a0,     \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>&gmock_a1, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>&gmock_a2, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>&gmock_a3, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 4)>&gmock_a4
#define GMOCK_QOR_MATCHER_ARGS_5 , gmock_a0, gmock_a1, gmock_a2, gmock_a3, gmock_a4
#define GMOCK_QOR_PARAMS_6(F)                                               \
    GMOCK_QOR_ARG_(F, 0)                                                    \
    gmock_a0, GMOCK_QOR_ARG_(F, 1) gmock_a1, GMOCK_QOR_ARG_(F, 2) gmock_a2, \
        GMOCK_QOR_ARG_(F, 3) gmock_a3, GMOCK_QOR_ARG_(F, 4) gmock_a4,       \
        GMOCK_QOR_ARG_(F, 5) gmock_a5
#define GMOCK_QOR_FORWARD_6(F)                          \
    , ::std::forward<GMOCK_QOR_ARG_(F, 0)>(gmock_a0),   \
        ::std::forward<GMOCK_QOR_ARG_(F, 1)>(gmock_a1), \
        ::std::forward<GMOCK_QOR_ARG_(F, 2)>(gmock_a2), \
        ::std::forward<GMOCK_QOR_ARG_(F, 3)>(gmock_a3), \
        ::std::forward<GMOCK_QOR_ARG_(F, 4)>(gmock_a4), \
        ::std::forward<GMOCK_QOR_ARG_(F, 5)>(gmock_a5)
#define GMOCK_QOR_MATCHERS_6(F)                                  \
    const ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>&gmock_a0,     \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>&gmock_a1, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>&gmock_a2, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>&gmock_a3, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 4)>&gmock_a4, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 5)>&gmock_a5
#define GMOCK_QOR_MATCHER_ARGS_6 , gmock_a0, gmock_a1, gmock_a2, gmock_a3, gmock_a4, gmock_a5
#define GMOCK_QOR_PARAMS_7(F)                                               \
    GMOCK_QOR_ARG_(F, 0)                                                    \
    gmock_a0, GMOCK_QOR_ARG_(F, 1) gmock_a1, GMOCK_QOR_ARG_(F, 2) gmock_a2, \
        GMOCK_QOR_ARG_(F, 3) gmock_a3, GMOCK_QOR_ARG_(F, 4) gmock_a4,       \
        GMOCK_QOR_ARG_(F, 5) gmock_a5, GMOCK_QOR_ARG_(F, 6) gmock_a6
#define GMOCK_QOR_FORWARD_7(F)                          \
    , ::std::forward<GMOCK_QOR_ARG_(F, 0)>(gmock_a0),   \
        ::std::forward<GMOCK_QOR_ARG_(F, 1)>(gmock_a1), \
        ::std::forward<GMOCK_QOR_ARG_(F, 2)>(gmock_a2), \
        ::std::forward<GMOCK_QOR_ARG_(F, 3)>(gmock_a3), \
        ::std::forward<GMOCK_QOR_ARG_(F, 4)>(gmock_a4), \
        ::std::forward<GMOCK_QOR_ARG_(F, 5)>(gmock_a5), \
        ::std::forward<GMOCK_QOR_ARG_(F, 6)>(gmock_a6)
#define GMOCK_QOR_MATCHERS_7(F)                                  \
    const ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>&gmock_a0,     \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>&gmock_a1, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>&gmock_a2, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>&gmock_a3, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 4)>&gmock_a4, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 5)>&gmock_a5, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 6)>&gmock_a6
#define GMOCK_QOR_MATCHER_ARGS_7 \
    , gmock_a0, gmock_a1, gmock_a2, gmock_a3, gmock_a4, gmock_a5, gmock_a6
#define GMOCK_QOR_PARAMS_8(F)                                               \
    GMOCK_QOR_ARG_(F, 0)                                                    \
    gmock_a0, GMOCK_QOR_ARG_(F, 1) gmock_a1, GMOCK_QOR_ARG_(F, 2) gmock_a2, \
        GMOCK_QOR_ARG_(F, 3) gmock_a3, GMOCK_QOR_ARG_(F, 4) gmock_a4,       \
        GMOCK_QOR_ARG_(F, 5) gmock_a5, GMOCK_QOR_ARG_(F, 6) gmock_a6,       \
        GMOCK_QOR_ARG_(F, 7) gmock_a7
#define GMOCK_QOR_FORWARD_8(F)                          \
    , ::std::forward<GMOCK_QOR_ARG_(F, 0)>(gmock_a0),   \
        ::std::forward<GMOCK_QOR_ARG_(F, 1)>(gmock_a1), \
        ::std::forward<GMOCK_QOR_ARG_(F, 2)>(gmock_a2), \
        ::std::forward<GMOCK_QOR_ARG_(F, 3)>(gmock_a3), \
        ::std::forward<GMOCK_QOR_ARG_(F, 4)>(gmock_a4), \
        ::std::forward<GMOCK_QOR_ARG_(F, 5)>(gmock_a5), \
        ::std::forward<GMOCK_QOR_ARG_(F, 6)>(gmock_a6), \
        ::std::forward<GMOCK_QOR_ARG_(F, 7)>(gmock_a7)
#define GMOCK_QOR_MATCHERS_8(F)                                  \
    const ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>&gmock_a0,     \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>&gmock_a1, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>&gmock_a2, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>&gmock_a3, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 4)>&gmock_a4, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 5)>&gmock_a5, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 6)>&gmock_a6, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 7)>&gmock_a7
#define GMOCK_QOR_MATCHER_ARGS_8 \
    , gmock_a0, gmock_a1, gmock_a2, gmock_a3, gmock_a4, gmock_a5, gmock_a6, gmock_a7
#define GMOCK_QOR_PARAMS_9(F)                                               \
    GMOCK_QOR_ARG_(F, 0)                                                    \
    gmock_a0, GMOCK_QOR_ARG_(F, 1) gmock_a1, GMOCK_QOR_ARG_(F, 2) gmock_a2, \
        GMOCK_QOR_ARG_(F, 3) gmock_a3, GMOCK_QOR_ARG_(F, 4) gmock_a4,       \
        GMOCK_QOR_ARG_(F, 5) gmock_a5, GMOCK_QOR_ARG_(F, 6) gmock_a6,       \
        GMOCK_QOR_ARG_(F, 7) gmock_a7, GMOCK_QOR_ARG_(F, 8) gmock_a8
#define GMOCK_QOR_FORWARD_9(F)                          \
    , ::std::forward<GMOCK_QOR_ARG_(F, 0)>(gmock_a0),   \
        ::std::forward<GMOCK_QOR_ARG_(F, 1)>(gmock_a1), \
        ::std::forward<GMOCK_QOR_ARG_(F, 2)>(gmock_a2), \
        ::std::forward<GMOCK_QOR_ARG_(F, 3)>(gmock_a3), \
        ::std::forward<GMOCK_QOR_ARG_(F, 4)>(gmock_a4), \
        ::std::forward<GMOCK_QOR_ARG_(F, 5)>(gmock_a5), \
        ::std::forward<GMOCK_QOR_ARG_(F, 6)>(gmock_a6), \
        ::std::forward<GMOCK_QOR_ARG_(F, 7)>(gmock_a7), \
        ::std::forward<GMOCK_QOR_ARG_(F, 8)>(gmock_a8)
#define GMOCK_QOR_MATCHERS_9(F)                                  \
    const ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>&gmock_a0,     \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>&gmock_a1, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>&gmock_a2, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>&gmock_a3, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 4)>&gmock_a4, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 5)>&gmock_a5, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 6)>&gmock_a6, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 7)>&gmock_a7, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 8)>&gmock_a8
#define GMOCK_QOR_MATCHER_ARGS_9 \
    , gmock_a0, gmock_a1, gmock_a2, gmock_a3, gmock_a4, gmock_a5, gmock_a6, gmock_a7, gmock_a8
// Ten arguments is the limit. A longer list is still counted correctly up to 16, but then asks for
// names such as GMOCK_QOR_PARAMS_11 that do not exist. Raising the limit means adding a PARAMS,
// FORWARD, MATCHERS, MATCHER_ARGS and ANY macro for each new arity.
#define GMOCK_QOR_PARAMS_10(F)                                              \
    GMOCK_QOR_ARG_(F, 0)                                                    \
    gmock_a0, GMOCK_QOR_ARG_(F, 1) gmock_a1, GMOCK_QOR_ARG_(F, 2) gmock_a2, \
        GMOCK_QOR_ARG_(F, 3) gmock_a3, GMOCK_QOR_ARG_(F, 4) gmock_a4,       \
        GMOCK_QOR_ARG_(F, 5) gmock_a5, GMOCK_QOR_ARG_(F, 6) gmock_a6,       \
        GMOCK_QOR_ARG_(F, 7) gmock_a7, GMOCK_QOR_ARG_(F, 8) gmock_a8,       \
        GMOCK_QOR_ARG_(F, 9) gmock_a9
// std::forward is only a cast, so nothing is moved while this list is evaluated and the order in
// which the compiler evaluates it does not matter.
#define GMOCK_QOR_FORWARD_10(F)                         \
    , ::std::forward<GMOCK_QOR_ARG_(F, 0)>(gmock_a0),   \
        ::std::forward<GMOCK_QOR_ARG_(F, 1)>(gmock_a1), \
        ::std::forward<GMOCK_QOR_ARG_(F, 2)>(gmock_a2), \
        ::std::forward<GMOCK_QOR_ARG_(F, 3)>(gmock_a3), \
        ::std::forward<GMOCK_QOR_ARG_(F, 4)>(gmock_a4), \
        ::std::forward<GMOCK_QOR_ARG_(F, 5)>(gmock_a5), \
        ::std::forward<GMOCK_QOR_ARG_(F, 6)>(gmock_a6), \
        ::std::forward<GMOCK_QOR_ARG_(F, 7)>(gmock_a7), \
        ::std::forward<GMOCK_QOR_ARG_(F, 8)>(gmock_a8), \
        ::std::forward<GMOCK_QOR_ARG_(F, 9)>(gmock_a9)
#define GMOCK_QOR_MATCHERS_10(F)                                 \
    const ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>&gmock_a0,     \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>&gmock_a1, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>&gmock_a2, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>&gmock_a3, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 4)>&gmock_a4, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 5)>&gmock_a5, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 6)>&gmock_a6, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 7)>&gmock_a7, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 8)>&gmock_a8, \
        const ::testing::Matcher<GMOCK_QOR_ARG_(F, 9)>&gmock_a9
// The mocker receives these by position after this, so they must keep the order of
// GMOCK_QOR_MATCHERS_10.
#define GMOCK_QOR_MATCHER_ARGS_10                                                               \
    , gmock_a0, gmock_a1, gmock_a2, gmock_a3, gmock_a4, gmock_a5, gmock_a6, gmock_a7, gmock_a8, \
        gmock_a9

// The mocked method, its gmock_ twin for EXPECT_CALL, and its mocker. F is
// the function type in parentheses.
#define GMOCK_QOR_MOCK_(n, R, Name, F, constness, ref, noexcept_qualifier, override_qualifier,     \
                        calltype)                                                                  \
    R calltype Name(GMOCK_QOR_PARAMS_##n(F)) constness ref noexcept_qualifier override_qualifier { \
        return GMOCK_QOR_CAT_(gmock_qor_mocker_##Name##_, __LINE__)                                \
            .invoke(this, ::qor::SourceLocation::current() GMOCK_QOR_FORWARD_##n(F));              \
    }                                                                                              \
    ::testing::detail::CallPattern<GMOCK_QOR_STRIP_ F> gmock_##Name(GMOCK_QOR_MATCHERS_##n(F))     \
        constness ref {                                                                            \
        return GMOCK_QOR_CAT_(gmock_qor_mocker_##Name##_, __LINE__)                                \
            .pattern(this GMOCK_QOR_MATCHER_ARGS_##n);                                             \
    }                                                                                              \
    ::testing::detail::CallPattern<GMOCK_QOR_STRIP_ F> gmock_##Name(                               \
        const ::testing::detail::WithoutMatchers&, ::testing::detail::same_t<GMOCK_QOR_STRIP_ F>*) \
        constness ref {                                                                            \
        return GMOCK_QOR_CAT_(gmock_qor_mocker_##Name##_, __LINE__)                                \
            .pattern(this GMOCK_QOR_ANY_##n(F));                                                   \
    }                                                                                              \
    mutable ::testing::detail::FunctionMocker<GMOCK_QOR_STRIP_ F> GMOCK_QOR_CAT_(                  \
        gmock_qor_mocker_##Name##_, __LINE__) {                                                    \
#Name                                                                                      \
    }
// GMOCK_QOR_MOCK_ uses n only next to ##, where it would be pasted unexpanded. This extra layer
// turns the GMOCK_QOR_ARITY_ call into a digit first. The variadic part carries the five qualifier
// slots, whose separating commas remain even when the slots are empty.
#define GMOCK_QOR_MOCK_N_(n, R, Name, F, ...) GMOCK_QOR_MOCK_(n, R, Name, F, __VA_ARGS__)
// Args keeps its parentheses, so GMOCK_QOR_ARITY_ Args is a call and (R Args) is the function
// type. The five lines follow the parameter order of GMOCK_QOR_MOCK_, which puts each piece where
// the grammar wants it, so the user may write the qualifiers in any order. For (int, Add, (int,
// int), (override, const)) the arity is 2, F is (int (int, int)), the first slot is const, the
// fourth is override and the others are empty.
#define GMOCK_QOR_MOCK_METHOD_QUALIFIED_(R, Name, Args, ...)            \
    GMOCK_QOR_MOCK_N_(GMOCK_QOR_ARITY_ Args, R, Name, (R Args),         \
                      GMOCK_QOR_EACH_(GMOCK_QOR_CONST, __VA_ARGS__),    \
                      GMOCK_QOR_EACH_(GMOCK_QOR_REF, __VA_ARGS__),      \
                      GMOCK_QOR_EACH_(GMOCK_QOR_NOEXCEPT, __VA_ARGS__), \
                      GMOCK_QOR_EACH_(GMOCK_QOR_OVERRIDE, __VA_ARGS__), \
                      GMOCK_QOR_EACH_(GMOCK_QOR_CALLTYPE, __VA_ARGS__))
// The comma before the closing parenthesis passes one empty qualifier. It counts as 1 and reaches
// the table entries that end in an underscore, which expand to nothing.
#define GMOCK_QOR_MOCK_METHOD_3_(R, Name, Args) GMOCK_QOR_MOCK_METHOD_QUALIFIED_(R, Name, Args, )
// Once the parentheses are gone, the qualifiers become separate arguments when the list is passed
// on to GMOCK_QOR_EACH_. An empty () behaves like the form with three arguments.
#define GMOCK_QOR_MOCK_METHOD_4_(R, Name, Args, Qualifiers) \
    GMOCK_QOR_MOCK_METHOD_QUALIFIED_(R, Name, Args, GMOCK_QOR_STRIP_ Qualifiers)
// The argument count picks the form, 3 or 4, and the second join adds the closing underscore. A
// bare comma in a type upsets the count: (std::map<int, int>, Get, ()) counts as 4. The mocker
// member is named after Name and __LINE__, which is the same number throughout one expansion, so
// overloads of one name need separate lines. The twins get the access level of the section the
// macro stands in, and EXPECT_CALL must be able to reach them there.
#define MOCK_METHOD(...)                                                                     \
    GMOCK_QOR_CAT_(GMOCK_QOR_CAT_(GMOCK_QOR_MOCK_METHOD_, GMOCK_QOR_COUNT_(__VA_ARGS__)), _) \
    (__VA_ARGS__)

// This family serves the twin that takes WithoutMatchers: it supplies one default-constructed
// Matcher for each argument, so pattern gets a full set although the user wrote none. It may stand
// after GMOCK_QOR_MOCK_ because macro names are looked up when a mock is expanded, not when the
// macro is defined.
#define GMOCK_QOR_ANY_0(F)
#define GMOCK_QOR_ANY_1(F) , ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>()
#define GMOCK_QOR_ANY_2(F) \
    , ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>()
#define GMOCK_QOR_ANY_3(F)                                                                    \
    , ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>()
#define GMOCK_QOR_ANY_4(F)                                                                    \
    , ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>()
#define GMOCK_QOR_ANY_5(F)                                                                      \
    , ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>(),   \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 4)>()
#define GMOCK_QOR_ANY_6(F)                                                                      \
    , ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>(),   \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 4)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 5)>()
#define GMOCK_QOR_ANY_7(F)                                                                      \
    , ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>(),   \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 4)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 5)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 6)>()
#define GMOCK_QOR_ANY_8(F)                                                                      \
    , ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>(),   \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 4)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 5)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 6)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 7)>()
#define GMOCK_QOR_ANY_9(F)                                                                      \
    , ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>(),   \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 4)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 5)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 6)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 7)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 8)>()
// The last of the family; its size has to keep up with the largest GMOCK_QOR_MATCHERS_ macro,
// because both twins are generated for each mock.
#define GMOCK_QOR_ANY_10(F)                                                                     \
    , ::testing::Matcher<GMOCK_QOR_ARG_(F, 0)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 1)>(),   \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 2)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 3)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 4)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 5)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 6)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 7)>(), \
        ::testing::Matcher<GMOCK_QOR_ARG_(F, 8)>(), ::testing::Matcher<GMOCK_QOR_ARG_(F, 9)>()

// The older forms: MOCK_METHODn(Name, R(Args...)) and their const and
// template twins (the mocker needs no `typename`).
#define GMOCK_QOR_RESULT_(...) ::testing::detail::result_t<__VA_ARGS__>
// The arity comes from the macro's name and is not counted, so it has to agree with the signature.
// The signature is variadic and put back in parentheses as F, so a comma in its result type does
// not split it. The five empty arguments at the end are the slots for const, ref, noexcept,
// override and calling convention.
#define MOCK_METHOD0(Name, ...) \
    GMOCK_QOR_MOCK_(0, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
// The _T forms expand to exactly the same text as their plain twins, so either works inside or
// outside a class template.
#define MOCK_METHOD0_T(Name, ...) \
    GMOCK_QOR_MOCK_(0, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
// Fills the first slot, so the method and its twins are const. They can still use the mocker's
// non-const functions because GMOCK_QOR_MOCK_ declares that member mutable.
#define MOCK_CONST_METHOD0(Name, ...) \
    GMOCK_QOR_MOCK_(0, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_CONST_METHOD0_T(Name, ...) \
    GMOCK_QOR_MOCK_(0, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
// The override slot stays empty in these forms. A method that matches a virtual one in the base
// still overrides it, but a signature that differs by mistake compiles as a separate function
// without an error.
#define MOCK_METHOD1(Name, ...) \
    GMOCK_QOR_MOCK_(1, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_METHOD1_T(Name, ...) \
    GMOCK_QOR_MOCK_(1, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_CONST_METHOD1(Name, ...) \
    GMOCK_QOR_MOCK_(1, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_CONST_METHOD1_T(Name, ...) \
    GMOCK_QOR_MOCK_(1, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
// Asks for arguments 0 and 1 of the signature, so a signature with one argument fails to compile
// at index 1.
#define MOCK_METHOD2(Name, ...) \
    GMOCK_QOR_MOCK_(2, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_METHOD2_T(Name, ...) \
    GMOCK_QOR_MOCK_(2, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_CONST_METHOD2(Name, ...) \
    GMOCK_QOR_MOCK_(2, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_CONST_METHOD2_T(Name, ...) \
    GMOCK_QOR_MOCK_(2, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_METHOD3(Name, ...) \
    GMOCK_QOR_MOCK_(3, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_METHOD3_T(Name, ...) \
    GMOCK_QOR_MOCK_(3, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_CONST_METHOD3(Name, ...) \
    GMOCK_QOR_MOCK_(3, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_CONST_METHOD3_T(Name, ...) \
    GMOCK_QOR_MOCK_(3, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_METHOD4(Name, ...) \
    GMOCK_QOR_MOCK_(4, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_METHOD4_T(Name, ...) \
    GMOCK_QOR_MOCK_(4, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_CONST_METHOD4(Name, ...) \
    GMOCK_QOR_MOCK_(4, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_CONST_METHOD4_T(Name, ...) \
    GMOCK_QOR_MOCK_(4, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_METHOD5(Name, ...) \
    GMOCK_QOR_MOCK_(5, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_METHOD5_T(Name, ...) \
    GMOCK_QOR_MOCK_(5, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_CONST_METHOD5(Name, ...) \
    GMOCK_QOR_MOCK_(5, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_CONST_METHOD5_T(Name, ...) \
    GMOCK_QOR_MOCK_(5, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_METHOD6(Name, ...) \
    GMOCK_QOR_MOCK_(6, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_METHOD6_T(Name, ...) \
    GMOCK_QOR_MOCK_(6, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_CONST_METHOD6(Name, ...) \
    GMOCK_QOR_MOCK_(6, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_CONST_METHOD6_T(Name, ...) \
    GMOCK_QOR_MOCK_(6, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_METHOD7(Name, ...) \
    GMOCK_QOR_MOCK_(7, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_METHOD7_T(Name, ...) \
    GMOCK_QOR_MOCK_(7, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_CONST_METHOD7(Name, ...) \
    GMOCK_QOR_MOCK_(7, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_CONST_METHOD7_T(Name, ...) \
    GMOCK_QOR_MOCK_(7, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_METHOD8(Name, ...) \
    GMOCK_QOR_MOCK_(8, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_METHOD8_T(Name, ...) \
    GMOCK_QOR_MOCK_(8, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_CONST_METHOD8(Name, ...) \
    GMOCK_QOR_MOCK_(8, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_CONST_METHOD8_T(Name, ...) \
    GMOCK_QOR_MOCK_(8, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_METHOD9(Name, ...) \
    GMOCK_QOR_MOCK_(9, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_METHOD9_T(Name, ...) \
    GMOCK_QOR_MOCK_(9, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_CONST_METHOD9(Name, ...) \
    GMOCK_QOR_MOCK_(9, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_CONST_METHOD9_T(Name, ...) \
    GMOCK_QOR_MOCK_(9, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
// The largest of the older forms, matching the last numbered set of list macros above.
#define MOCK_METHOD10(Name, ...) \
    GMOCK_QOR_MOCK_(10, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_METHOD10_T(Name, ...) \
    GMOCK_QOR_MOCK_(10, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), , , , , )
#define MOCK_CONST_METHOD10(Name, ...) \
    GMOCK_QOR_MOCK_(10, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )
#define MOCK_CONST_METHOD10_T(Name, ...) \
    GMOCK_QOR_MOCK_(10, GMOCK_QOR_RESULT_(__VA_ARGS__), Name, (__VA_ARGS__), const, , , , )

// The paste touches only the first token of call, giving two routes. Add(1, 2) calls gmock_Add(1,
// 2), and the trailing (WithoutMatchers(), nullptr) is then applied to the returned CallPattern. A
// bare Add makes that same trailing list the arguments of the second twin. If Add is overloaded,
// nullptr fits the function pointer of each overload, so the bare form is ambiguous and matchers
// must be written. The location is taken where the macro is used, and the text keeps the arguments
// as written, such as EXPECT_CALL(mock, Add(1, 2)).
#define EXPECT_CALL(object, call)                                          \
    ((object).gmock_##call)(::testing::detail::WithoutMatchers(), nullptr) \
        .expect_at(::qor::SourceLocation::current(), "EXPECT_CALL(" #object ", " #call ")")
// Finds the pattern by the same two routes as EXPECT_CALL but ends in on_call_at, which gets the
// location and no text. The parentheses around object allow an expression such as *mock.
#define ON_CALL(object, call)                                              \
    ((object).gmock_##call)(::testing::detail::WithoutMatchers(), nullptr) \
        .on_call_at(::qor::SourceLocation::current())
