// The EXPECT_* and ASSERT_* assertions, FAIL, ADD_FAILURE, SUCCEED and
// GTEST_SKIP. Each computes an AssertionResult; on failure EXPECT_* records
// it and the test goes on, ASSERT_* records it and returns from the current
// function (which must therefore return void). A message may be streamed
// after any of them. The failure text names the assertion as written and
// shows the values, as the harness's own checks do.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <type_traits>

#include "gtest/compat/failure.hpp"
#include "gtest/compat/message.hpp"

namespace testing {
namespace detail {

//! `checked` failed, with `details` (lines starting with a line feed).
AssertionResult failed_check(const char* checked, const std::string& details = {});

//! "explicit failure at FILE:LINE".
std::string failure_at_text(const char* file, int line);

//! "\n  left: {left}\n right: {right}"
std::string comparison_details(const std::string& left, const std::string& right);

//! Success when `result` holds the outcome `expected`; otherwise its message.
AssertionResult truth(const AssertionResult& result, const char* checked, bool expected);

//! Success when `value` converts to `expected`.
template <typename T>
AssertionResult truth(const T& value, const char* checked, bool expected) {
    // The explicit cast lets types with an `explicit operator bool`, such as smart pointers, be
    // tested. An AssertionResult argument goes to the non-template overload instead, which keeps
    // its message.
    if (static_cast<bool>(value) == expected)
        return AssertionSuccess();
    // A bool that missed `expected` must be its opposite, so the text follows from `expected`
    // alone: EXPECT_TRUE(0) shows `value: false`.
    return failed_check(checked, expected ? "\n  value: false" : "\n  value: true");
}

// Character types count as integers here; enums do not, and bool is left out, so both of those are
// compared by their own operator.
template <typename T>
struct IsPlainInteger
    : std::integral_constant<bool, std::is_integral<T>::value && !std::is_same<T, bool>::value> {};

// The comparison macros paste these names after `Comparison::`, so renaming one means changing the
// macros as well.
enum class Comparison { equal, not_equal, less, less_equal, greater, greater_equal };

// Turns the operator into a type, so that overload resolution picks one holds_by_operator. The
// other bodies are never instantiated, and a type with only `==` still works with EXPECT_EQ.
template <Comparison op>
using ComparisonTag = std::integral_constant<Comparison, op>;

// The tag has no name because only its type matters. The operands are const, so a member operator
// must be a const one.
template <typename L, typename R>
bool holds_by_operator(const L& left, const R& right, ComparisonTag<Comparison::equal>) {
    return left == right;
}
// Uses the type's own `!=` instead of negating `==`, so EXPECT_NE exercises the operator it names.
template <typename L, typename R>
bool holds_by_operator(const L& left, const R& right, ComparisonTag<Comparison::not_equal>) {
    return left != right;
}
// The ordering operators are not derived from each other either. With a NaN operand `<`, `<=`, `>`
// and `>=` are all false, so each of the four assertions fails.
template <typename L, typename R>
bool holds_by_operator(const L& left, const R& right, ComparisonTag<Comparison::less>) {
    return left < right;
}
template <typename L, typename R>
bool holds_by_operator(const L& left, const R& right, ComparisonTag<Comparison::less_equal>) {
    return left <= right;
}
template <typename L, typename R>
bool holds_by_operator(const L& left, const R& right, ComparisonTag<Comparison::greater>) {
    return left > right;
}
template <typename L, typename R>
bool holds_by_operator(const L& left, const R& right, ComparisonTag<Comparison::greater_equal>) {
    return left >= right;
}

//! Whether an integer and a pointer are equal, the integer standing for a
//! null pointer as the literal 0 of `EXPECT_EQ(0, pointer)` does: only a
//! null pointer equals 0, and no pointer equals another integer.
template <Comparison op, typename Integer, typename Pointer>
bool integer_meets_pointer(const Integer& integer, const Pointer& pointer) {
    // Ordering an integer against a pointer, as in EXPECT_LT(0, pointer), stops the build here
    // with a readable message.
    static_assert(op == Comparison::equal || op == Comparison::not_equal,
                  "an integer and a pointer are compared only for equality");
    // The integer's value at run time counts, so a variable holding 0 works like the literal. 0
    // with a null pointer gives true; 0 with a non-null pointer and 5 with a null pointer both
    // give false.
    const bool equal = integer == 0 && pointer == nullptr;
    // Inequality is the exact opposite: 5 against a null pointer is not equal, so EXPECT_NE
    // succeeds.
    return op == Comparison::equal ? equal : !equal;
}

// How two operands meet: two integers in their common type, an integer and
// a pointer as a null pointer constant and a pointer, anything else by the
// operator itself.
enum class Meeting { integers, integer_pointer, pointer_integer, operator_itself };

// Carries the result of meeting_of as a type, so that only the fitting `compared` body is
// compiled. A plain `if` would have to compile all of them for every pair of types.
template <Meeting meeting>
using MeetingTag = std::integral_constant<Meeting, meeting>;

// Written as one return expression, which C++11 requires of a constexpr function. `nullptr` is not
// a pointer type to std::is_pointer, so a pointer beside `nullptr` falls through to the operator
// itself, as do two pointers.
template <typename L, typename R>
constexpr Meeting meeting_of() {
    return IsPlainInteger<L>::value && IsPlainInteger<R>::value    ? Meeting::integers
           : IsPlainInteger<L>::value && std::is_pointer<R>::value ? Meeting::integer_pointer
           : std::is_pointer<L>::value && IsPlainInteger<R>::value ? Meeting::pointer_integer
                                                                   : Meeting::operator_itself;
}

// The usual conversions still apply: for int -1 and unsigned 1 the common type is unsigned, -1
// becomes the largest unsigned value, and `less` is false. The casts only make that conversion
// explicit.
template <Comparison op, typename L, typename R>
bool compared(const L& left, const R& right, MeetingTag<Meeting::integers>) {
    using Common = typename std::common_type<L, R>::type;
    return holds_by_operator(static_cast<Common>(left), static_cast<Common>(right),
                             ComparisonTag<op>());
}
// Needed because an integer passed by reference is no longer a null pointer constant, so `left ==
// right` would not compile for EXPECT_EQ(0, pointer).
template <Comparison op, typename L, typename R>
bool compared(const L& left, const R& right, MeetingTag<Meeting::integer_pointer>) {
    return integer_meets_pointer<op>(left, right);
}
// Swaps the operands to put the integer first. That is harmless because only equality and
// inequality get past the static_assert.
template <Comparison op, typename L, typename R>
bool compared(const L& left, const R& right, MeetingTag<Meeting::pointer_integer>) {
    return integer_meets_pointer<op>(right, left);
}
// Two `const char*` operands come here and compare by address; the EXPECT_STREQ family compares
// the characters.
template <Comparison op, typename L, typename R>
bool compared(const L& left, const R& right, MeetingTag<Meeting::operator_itself>) {
    return holds_by_operator(left, right, ComparisonTag<op>());
}

//! `left OP right` as the operator itself decides, except that two integers
//! meet in their common type explicitly (the same result, without the
//! signedness warning), and an integer beside a pointer is a null pointer
//! constant (integer_meets_pointer).
template <Comparison op, typename L, typename R>
bool compared(const L& left, const R& right) {
    // The types alone choose the overload at compile time. The tag is a third argument, which
    // keeps this call from resolving to this same two-argument function.
    return compared<op>(left, right, MeetingTag<meeting_of<L, R>()>());
}

// Taking the operands as references lets the macro evaluate each of them once, though they are
// used both for the comparison and for the failure text.
template <Comparison op, typename L, typename R>
AssertionResult comparison(const L& left, const R& right, const char* checked) {
    if (compared<op>(left, right))
        return AssertionSuccess();
    // The values are printed only after a failure, so a passing assertion does not pay for the
    // text. Both operand types must still be accepted by PrintToString, since this line is
    // compiled either way.
    return failed_check(checked, comparison_details(PrintToString(left), PrintToString(right)));
}

//! C strings compare by their characters; null equals only null.
bool c_strings_equal(const char* left, const char* right, bool ignore_case);
// The wide counterpart; c_string_result picks between the two by its `Char`.
bool c_strings_equal(const wchar_t* left, const wchar_t* right, bool ignore_case);
// Must cope with null, because c_string_result hands over its operands unchecked:
// EXPECT_STREQ("a", nullptr) fails and then asks for the text of both.
std::string c_string_text(const char* text);
std::string c_string_text(const wchar_t* text);

// `equal` is the wanted outcome, not a finding. For "abc" and "ABC" with `ignore_case` set, the
// strings are equal: EXPECT_STRCASEEQ passes true and succeeds, EXPECT_STRCASENE passes false and
// fails.
template <typename Char>
AssertionResult c_string_result(const Char* left, const Char* right, bool equal, bool ignore_case,
                                const char* checked) {
    if (c_strings_equal(left, right, ignore_case) == equal)
        return AssertionSuccess();
    return failed_check(checked, comparison_details(c_string_text(left), c_string_text(right)));
}

// Overloads rather than one template, so that a null pointer constant on
// either side takes the other side's character type.
inline AssertionResult c_string_comparison(const char* left, const char* right, bool equal,
                                           bool ignore_case, const char* checked) {
    return c_string_result(left, right, equal, ignore_case, checked);
}
// Mixing a narrow and a wide string matches no overload, so it is rejected at compile time.
inline AssertionResult c_string_comparison(const wchar_t* left, const wchar_t* right, bool equal,
                                           bool ignore_case, const char* checked) {
    return c_string_result(left, right, equal, ignore_case, checked);
}
// Two `nullptr` arguments would fit the narrow and the wide overload equally well and be
// ambiguous; this exact match settles it. They count as equal, so EXPECT_STREQ succeeds and
// EXPECT_STRNE fails. Case cannot matter, so that parameter has no name.
inline AssertionResult c_string_comparison(std::nullptr_t, std::nullptr_t, bool equal, bool,
                                           const char* checked) {
    return equal ? AssertionSuccess() : failed_check(checked, "\n  both are nullptr");
}

//! Within 4 units in the last place; NaN equals nothing.
bool almost_equal(float left, float right);
// Separate from the float overload because a unit in the last place is far smaller for double;
// widening floats and calling this one would make the check much stricter.
bool almost_equal(double left, double right);

// The macros name `F` explicitly and cast both operands to it, and `F` then selects the
// almost_equal overload.
template <typename F>
AssertionResult floating_equality(F left, F right, const char* checked) {
    if (almost_equal(left, right))
        return AssertionSuccess();
    return failed_check(checked, comparison_details(PrintToString(left), PrintToString(right)));
}

// The tolerance is absolute, in the operands' own units, unlike the check by units in the last
// place above.
AssertionResult near(double left, double right, double tolerance, const char* checked);

}  // namespace detail

//! Predicate-formatters for EXPECT_PRED_FORMAT2: success when `left` is
//! below `right` or within 4 units in the last place of it.
AssertionResult FloatLE(const char* left_text, const char* right_text, float left, float right);
// Has the parameter order that EXPECT_PRED_FORMAT2 calls with, both texts and then both values:
// EXPECT_PRED_FORMAT2(DoubleLE, x, 1.0) calls DoubleLE("x", "1.0", x, 1.0).
AssertionResult DoubleLE(const char* left_text, const char* right_text, double left, double right);

namespace detail {

// A false that depends on `T`. A static_assert on it fires only when the enclosing template is
// instantiated, whereas a plain `false` may be rejected as soon as the header is read.
template <typename T>
struct AlwaysFalse : std::false_type {};

#if defined(__cpp_exceptions) || defined(__EXCEPTIONS)

//! "\n  thrown: {thrown}"
std::string thrown_details(const std::string& thrown);

//! Called inside a `catch (...)` handler: rethrows the exception being
//! handled when it is a panic or a thread cancellation, which test code must
//! let go on unwinding; otherwise returns.
void rethrow_if_unwinding_harness();

//! Called inside a `catch (...)` handler, after rethrow_if_unwinding_harness:
//! how the exception being handled shows on a `thrown:` line.
std::string caught_exception_text();

//! Success when `body` throws an Exception.
template <typename Exception, typename Body>
AssertionResult throws_as(Body&& body, const char* checked) {
    // The handlers are tried in order, so the wanted type must stand before `catch (...)`.
    try {
        body();
    } catch (const Exception&) {
        // Catching by const reference also accepts classes derived from `Exception`, and does not
        // slice or copy them.
        return AssertionSuccess();
    } catch (...) {
        // Must come first in the handler: otherwise a panic or a cancellation would be swallowed
        // and reported as an exception of the wrong type.
        rethrow_if_unwinding_harness();
        return failed_check(checked, thrown_details(caught_exception_text()));
    }
    // Reached only when `body` returned normally, as both handlers leave the function.
    return failed_check(checked, thrown_details("nothing"));
}

// Any exception counts as success except those that rethrow_if_unwinding_harness passes on.
template <typename Body>
AssertionResult throws_anything(Body&& body, const char* checked) {
    try {
        body();
    } catch (...) {
        // Without this call a panic inside the statement would make EXPECT_ANY_THROW succeed.
        rethrow_if_unwinding_harness();
        return AssertionSuccess();
    }
    return failed_check(checked, thrown_details("nothing"));
}

// The reverse of throws_anything: a normal return is the success, and the handler builds the
// failure.
template <typename Body>
AssertionResult throws_nothing(Body&& body, const char* checked) {
    try {
        body();
    } catch (...) {
        // A panic leaves through here and is not turned into an ordinary failure, so unwinding
        // goes on past the assertion.
        rethrow_if_unwinding_harness();
        // The text has to be built inside the handler, while the exception is still the one being
        // handled.
        return failed_check(checked, thrown_details(caught_exception_text()));
    }
    return AssertionSuccess();
}

#else

// Compiled without exceptions (-fno-exceptions): the exception assertions
// have nothing to observe, and say so when used.
template <typename Exception, typename Body>
AssertionResult throws_as(Body&&, const char*) {
    // Depends on `Body`, so including this header without exceptions compiles, and only a use of
    // the macro stops the build.
    static_assert(AlwaysFalse<Body>::value,
                  "EXPECT_THROW and ASSERT_THROW need exceptions (compiled with -fno-exceptions)");
    return AssertionSuccess();
}
template <typename Body>
AssertionResult throws_anything(Body&&, const char*) {
    static_assert(AlwaysFalse<Body>::value,
                  "EXPECT_ANY_THROW and ASSERT_ANY_THROW need exceptions "
                  "(compiled with -fno-exceptions)");
    return AssertionSuccess();
}
template <typename Body>
AssertionResult throws_nothing(Body&&, const char*) {
    static_assert(AlwaysFalse<Body>::value,
                  "EXPECT_NO_THROW and ASSERT_NO_THROW need exceptions "
                  "(compiled with -fno-exceptions)");
    return AssertionSuccess();
}

#endif

//! Success when `predicate(values...)` is true; otherwise each argument as
//! written with its value.
template <typename Predicate, typename... Values>
AssertionResult predicate(const char* checked,
                          const std::array<const char*, sizeof...(Values)>& texts,
                          const Predicate& predicate_function, const Values&... values) {
    // The predicate sees const references to the same objects that are printed below, so it must
    // accept const arguments.
    if (predicate_function(values...))
        return AssertionSuccess();
    std::string details;
    // Walks `texts` in step with the expansion of `values`; the array type fixes both to the same
    // length.
    std::size_t index = 0;
    // Expands the pack without a C++17 fold. Elements of a braced list are evaluated left to
    // right, so `index++` pairs each text with its own value; the `, 0` makes each element an int,
    // and the leading 0 keeps the array from being empty. With a = 1 and b = 2, `details` becomes
    // "\n  a: 1\n  b: 2".
    const int expand[] = {
        0, (details += std::string("\n  ") + texts[index++] + ": " + PrintToString(values), 0)...};
    (void)expand;
    return failed_check(checked, details);
}

//! The predicate's arguments as written.
template <typename... Texts>
std::array<const char*, sizeof...(Texts)> argument_texts(Texts... texts) {
    // The outer braces are for std::array and the inner ones for the array it wraps. The length
    // comes from the number of texts, so a macro that passes a different number of values does not
    // compile.
    return {{texts...}};
}

//! Success when `statement` records no new fatal failure.
template <typename Body>
AssertionResult no_fatal_failure(Body&& body, const char* checked) {
    // Compares counts before and after, so fatal failures recorded earlier in the test do not make
    // this statement fail.
    const int before = fatal_failure_count();
    // An ASSERT_* written directly in the statement returns only from the lambda, so control comes
    // back here and the count shows what happened.
    body();
    if (fatal_failure_count() == before)
        return AssertionSuccess();
    return failed_check(checked, "\n  the statement recorded a fatal failure");
}

}  // namespace detail
}  // namespace testing

// An assertion on `result` (an AssertionResult). The switch keeps an `else`
// after the macro from binding to its `if`; the failure branch ends in
// `reporter = Message()`, so that what the test streams after the macro
// becomes the message.
#define GTEST_QOR_ASSERTION_(result, on_failure)                            \
    switch (0)                                                              \
    case 0:                                                                 \
    default:                                                                \
        if (const ::testing::AssertionResult gtest_qor_result = (result)) { \
        } else                                                              \
            on_failure(gtest_qor_result.message())

// `<<` binds tighter than `=`, so whatever the test streams after the macro goes into the Message
// first, and the finished message is then assigned to the reporter. `kind` must be a FailureKind
// enumerator, and the location is taken where the macro is expanded.
#define GTEST_QOR_REPORT_(kind, text)                                              \
    ::testing::detail::FailureReporter(::testing::detail::FailureKind::kind, text, \
                                       ::qor::SourceLocation::current()) = ::testing::Message()
// Passed by name as `on_failure`, which GTEST_QOR_ASSERTION_ then calls with the result's message;
// this is how one macro body serves both EXPECT_* and ASSERT_*.
#define GTEST_QOR_NONFATAL_(text) GTEST_QOR_REPORT_(nonfatal, text)
// The `return` takes in the whole assignment, streamed message included, so the failure is
// reported before the function is left.
#define GTEST_QOR_FATAL_(text) return GTEST_QOR_REPORT_(fatal, text)

// `op` selects the Comparison and `spelling` only the text, so the two must be kept in agreement.
// EXPECT_EQ(a, 2) gives the text "`a == 2`".
#define GTEST_QOR_COMPARISON_(op, left, right, spelling, on_failure)                       \
    GTEST_QOR_ASSERTION_(::testing::detail::comparison<::testing::detail::Comparison::op>( \
                             left, right, "`" #left " " spelling " " #right "`"),          \
                         on_failure)

// Boolean conditions.
#define EXPECT_TRUE(condition)                                                            \
    GTEST_QOR_ASSERTION_(::testing::detail::truth((condition), "`" #condition "`", true), \
                         GTEST_QOR_NONFATAL_)
// Differs from EXPECT_TRUE only in the failure branch. Use it where later lines rely on the
// condition, such as a pointer about to be dereferenced.
#define ASSERT_TRUE(condition)                                                            \
    GTEST_QOR_ASSERTION_(::testing::detail::truth((condition), "`" #condition "`", true), \
                         GTEST_QOR_FATAL_)
// Passes false as the expected outcome and does not negate the condition, so an AssertionResult
// reaches truth() with its message intact. The parentheses keep the text right for `a || b`, shown
// as "`!(a || b)`".
#define EXPECT_FALSE(condition)                                                               \
    GTEST_QOR_ASSERTION_(::testing::detail::truth((condition), "`!(" #condition ")`", false), \
                         GTEST_QOR_NONFATAL_)
#define ASSERT_FALSE(condition)                                                               \
    GTEST_QOR_ASSERTION_(::testing::detail::truth((condition), "`!(" #condition ")`", false), \
                         GTEST_QOR_FATAL_)

// Comparisons.
#define EXPECT_EQ(left, right) GTEST_QOR_COMPARISON_(equal, left, right, "==", GTEST_QOR_NONFATAL_)
// Inside a lambda or a helper function the return leaves only that function, and the calling test
// carries on.
#define ASSERT_EQ(left, right) GTEST_QOR_COMPARISON_(equal, left, right, "==", GTEST_QOR_FATAL_)
// Goes through the type's `!=`, so a type that offers only `==` may not compile here before C++20.
#define EXPECT_NE(left, right) \
    GTEST_QOR_COMPARISON_(not_equal, left, right, "!=", GTEST_QOR_NONFATAL_)
#define ASSERT_NE(left, right) GTEST_QOR_COMPARISON_(not_equal, left, right, "!=", GTEST_QOR_FATAL_)
#define EXPECT_LT(left, right) GTEST_QOR_COMPARISON_(less, left, right, "<", GTEST_QOR_NONFATAL_)
#define ASSERT_LT(left, right) GTEST_QOR_COMPARISON_(less, left, right, "<", GTEST_QOR_FATAL_)
// Needs the type's own `<=`; having `<` and `==` is not enough.
#define EXPECT_LE(left, right) \
    GTEST_QOR_COMPARISON_(less_equal, left, right, "<=", GTEST_QOR_NONFATAL_)
#define ASSERT_LE(left, right) \
    GTEST_QOR_COMPARISON_(less_equal, left, right, "<=", GTEST_QOR_FATAL_)
#define EXPECT_GT(left, right) GTEST_QOR_COMPARISON_(greater, left, right, ">", GTEST_QOR_NONFATAL_)
#define ASSERT_GT(left, right) GTEST_QOR_COMPARISON_(greater, left, right, ">", GTEST_QOR_FATAL_)
#define EXPECT_GE(left, right) \
    GTEST_QOR_COMPARISON_(greater_equal, left, right, ">=", GTEST_QOR_NONFATAL_)
#define ASSERT_GE(left, right) \
    GTEST_QOR_COMPARISON_(greater_equal, left, right, ">=", GTEST_QOR_FATAL_)

// C strings.
#define GTEST_QOR_STRING_(left, right, equal, ignore_case, spelling, on_failure)                  \
    GTEST_QOR_ASSERTION_(::testing::detail::c_string_comparison(left, right, equal, ignore_case,  \
                                                                "`" #left " " spelling " " #right \
                                                                "` (as C strings)"),              \
                         on_failure)
#define EXPECT_STREQ(left, right) \
    GTEST_QOR_STRING_(left, right, true, false, "==", GTEST_QOR_NONFATAL_)
#define ASSERT_STREQ(left, right) \
    GTEST_QOR_STRING_(left, right, true, false, "==", GTEST_QOR_FATAL_)
// Differs from EXPECT_STREQ in the first flag, the wanted outcome. A null pointer and "" count as
// different, so this succeeds for them.
#define EXPECT_STRNE(left, right) \
    GTEST_QOR_STRING_(left, right, false, false, "!=", GTEST_QOR_NONFATAL_)
#define ASSERT_STRNE(left, right) \
    GTEST_QOR_STRING_(left, right, false, false, "!=", GTEST_QOR_FATAL_)
// The first flag asks for equality and the second ignores case. The `spelling` says so too, as the
// failure text shows the strings with their case.
#define EXPECT_STRCASEEQ(left, right) \
    GTEST_QOR_STRING_(left, right, true, true, "== (ignoring case)", GTEST_QOR_NONFATAL_)
#define ASSERT_STRCASEEQ(left, right) \
    GTEST_QOR_STRING_(left, right, true, true, "== (ignoring case)", GTEST_QOR_FATAL_)
#define EXPECT_STRCASENE(left, right) \
    GTEST_QOR_STRING_(left, right, false, true, "!= (ignoring case)", GTEST_QOR_NONFATAL_)
#define ASSERT_STRCASENE(left, right) \
    GTEST_QOR_STRING_(left, right, false, true, "!= (ignoring case)", GTEST_QOR_FATAL_)

// Floating point.
#define GTEST_QOR_FLOATING_(type, left, right, on_failure)                      \
    GTEST_QOR_ASSERTION_(::testing::detail::floating_equality<type>(            \
                             static_cast<type>(left), static_cast<type>(right), \
                             "`" #left " == " #right "` (within 4 ULP)"),       \
                         on_failure)
// Both operands are cast to float before the check, so the double literal in EXPECT_FLOAT_EQ(f,
// 0.1) is rounded to the nearest float, just as `f` was.
#define EXPECT_FLOAT_EQ(left, right) GTEST_QOR_FLOATING_(float, left, right, GTEST_QOR_NONFATAL_)
#define ASSERT_FLOAT_EQ(left, right) GTEST_QOR_FLOATING_(float, left, right, GTEST_QOR_FATAL_)
// Casting a float to double keeps its rounding error: 0.1f and 0.1 are far more than 4 double
// units apart, so EXPECT_DOUBLE_EQ(0.1f, 0.1) fails.
#define EXPECT_DOUBLE_EQ(left, right) GTEST_QOR_FLOATING_(double, left, right, GTEST_QOR_NONFATAL_)
#define ASSERT_DOUBLE_EQ(left, right) GTEST_QOR_FLOATING_(double, left, right, GTEST_QOR_FATAL_)
// All three operands become double, so an integer above 2^53 may be rounded before it is compared.
#define GTEST_QOR_NEAR_(left, right, tolerance, on_failure)                            \
    GTEST_QOR_ASSERTION_(                                                              \
        ::testing::detail::near(static_cast<double>(left), static_cast<double>(right), \
                                static_cast<double>(tolerance),                        \
                                "`|" #left " - " #right "| <= " #tolerance "`"),       \
        on_failure)
#define EXPECT_NEAR(left, right, tolerance) \
    GTEST_QOR_NEAR_(left, right, tolerance, GTEST_QOR_NONFATAL_)
#define ASSERT_NEAR(left, right, tolerance) \
    GTEST_QOR_NEAR_(left, right, tolerance, GTEST_QOR_FATAL_)

// Exceptions.
#define EXPECT_THROW(statement, Type)                                                    \
    GTEST_QOR_ASSERTION_(::testing::detail::throws_as<Type>(                             \
                             [&] { statement; }, "`" #statement "` throws `" #Type "`"), \
                         GTEST_QOR_NONFATAL_)
// The statement runs in a lambda that captures by reference: it can change the test's locals, but
// a `return` in it leaves only the lambda. A comma outside parentheses, as in `std::map<int, int>
// m`, would split the macro's arguments.
#define ASSERT_THROW(statement, Type)                                                    \
    GTEST_QOR_ASSERTION_(::testing::detail::throws_as<Type>(                             \
                             [&] { statement; }, "`" #statement "` throws `" #Type "`"), \
                         GTEST_QOR_FATAL_)
#define EXPECT_ANY_THROW(statement)                                                        \
    GTEST_QOR_ASSERTION_(                                                                  \
        ::testing::detail::throws_anything([&] { statement; }, "`" #statement "` throws"), \
        GTEST_QOR_NONFATAL_)
#define ASSERT_ANY_THROW(statement)                                                        \
    GTEST_QOR_ASSERTION_(                                                                  \
        ::testing::detail::throws_anything([&] { statement; }, "`" #statement "` throws"), \
        GTEST_QOR_FATAL_)
// The statement's effects on the test's locals remain, but a variable declared in it is gone
// afterwards, because the lambda body is its scope.
#define EXPECT_NO_THROW(statement)                                                                \
    GTEST_QOR_ASSERTION_(                                                                         \
        ::testing::detail::throws_nothing([&] { statement; }, "`" #statement "` throws nothing"), \
        GTEST_QOR_NONFATAL_)
#define ASSERT_NO_THROW(statement)                                                                \
    GTEST_QOR_ASSERTION_(                                                                         \
        ::testing::detail::throws_nothing([&] { statement; }, "`" #statement "` throws nothing"), \
        GTEST_QOR_FATAL_)

// Predicates of one to three arguments, and predicate-formatters returning
// an AssertionResult.
#define GTEST_QOR_PREDICATE_(on_failure, predicate_function, checked, texts, ...) \
    GTEST_QOR_ASSERTION_(                                                         \
        ::testing::detail::predicate(checked, texts, predicate_function, __VA_ARGS__), on_failure)
// `v1` appears once as a value and otherwise only as text, so its side effects happen once. The
// failure action comes first in GTEST_QOR_PREDICATE_ because the values have to trail as `...`.
#define EXPECT_PRED1(p, v1)                                           \
    GTEST_QOR_PREDICATE_(GTEST_QOR_NONFATAL_, p, "`" #p "(" #v1 ")`", \
                         ::testing::detail::argument_texts(#v1), v1)
#define ASSERT_PRED1(p, v1)                                        \
    GTEST_QOR_PREDICATE_(GTEST_QOR_FATAL_, p, "`" #p "(" #v1 ")`", \
                         ::testing::detail::argument_texts(#v1), v1)
// The type of `p` is deduced, so an overloaded function or a function template has to be cast to
// one signature, or wrapped in a lambda.
#define EXPECT_PRED2(p, v1, v2)                                                \
    GTEST_QOR_PREDICATE_(GTEST_QOR_NONFATAL_, p, "`" #p "(" #v1 ", " #v2 ")`", \
                         ::testing::detail::argument_texts(#v1, #v2), v1, v2)
#define ASSERT_PRED2(p, v1, v2)                                             \
    GTEST_QOR_PREDICATE_(GTEST_QOR_FATAL_, p, "`" #p "(" #v1 ", " #v2 ")`", \
                         ::testing::detail::argument_texts(#v1, #v2), v1, v2)
#define EXPECT_PRED3(p, v1, v2, v3)                                                     \
    GTEST_QOR_PREDICATE_(GTEST_QOR_NONFATAL_, p, "`" #p "(" #v1 ", " #v2 ", " #v3 ")`", \
                         ::testing::detail::argument_texts(#v1, #v2, #v3), v1, v2, v3)
#define ASSERT_PRED3(p, v1, v2, v3)                                                  \
    GTEST_QOR_PREDICATE_(GTEST_QOR_FATAL_, p, "`" #p "(" #v1 ", " #v2 ", " #v3 ")`", \
                         ::testing::detail::argument_texts(#v1, #v2, #v3), v1, v2, v3)
// Four and five arguments follow the same pattern; the texts and the values must be listed in the
// same order, since they are paired by position.
#define EXPECT_PRED4(p, v1, v2, v3, v4)                                                          \
    GTEST_QOR_PREDICATE_(GTEST_QOR_NONFATAL_, p, "`" #p "(" #v1 ", " #v2 ", " #v3 ", " #v4 ")`", \
                         ::testing::detail::argument_texts(#v1, #v2, #v3, #v4), v1, v2, v3, v4)
#define ASSERT_PRED4(p, v1, v2, v3, v4)                                                       \
    GTEST_QOR_PREDICATE_(GTEST_QOR_FATAL_, p, "`" #p "(" #v1 ", " #v2 ", " #v3 ", " #v4 ")`", \
                         ::testing::detail::argument_texts(#v1, #v2, #v3, #v4), v1, v2, v3, v4)
#define EXPECT_PRED5(p, v1, v2, v3, v4, v5)                                              \
    GTEST_QOR_PREDICATE_(                                                                \
        GTEST_QOR_NONFATAL_, p, "`" #p "(" #v1 ", " #v2 ", " #v3 ", " #v4 ", " #v5 ")`", \
        ::testing::detail::argument_texts(#v1, #v2, #v3, #v4, #v5), v1, v2, v3, v4, v5)
#define ASSERT_PRED5(p, v1, v2, v3, v4, v5)                                           \
    GTEST_QOR_PREDICATE_(                                                             \
        GTEST_QOR_FATAL_, p, "`" #p "(" #v1 ", " #v2 ", " #v3 ", " #v4 ", " #v5 ")`", \
        ::testing::detail::argument_texts(#v1, #v2, #v3, #v4, #v5), v1, v2, v3, v4, v5)
// No wrapper here: `f` gets the texts first and then the values, and its AssertionResult is used
// directly, so the failure shows the message `f` made.
#define EXPECT_PRED_FORMAT1(f, v1) GTEST_QOR_ASSERTION_(f(#v1, v1), GTEST_QOR_NONFATAL_)
#define ASSERT_PRED_FORMAT1(f, v1) GTEST_QOR_ASSERTION_(f(#v1, v1), GTEST_QOR_FATAL_)
#define EXPECT_PRED_FORMAT2(f, v1, v2) \
    GTEST_QOR_ASSERTION_(f(#v1, #v2, v1, v2), GTEST_QOR_NONFATAL_)
#define ASSERT_PRED_FORMAT2(f, v1, v2) GTEST_QOR_ASSERTION_(f(#v1, #v2, v1, v2), GTEST_QOR_FATAL_)
// With more arguments the order stays the same, texts before values: f("a", "b", "c", a, b, c).
#define EXPECT_PRED_FORMAT3(f, v1, v2, v3) \
    GTEST_QOR_ASSERTION_(f(#v1, #v2, #v3, v1, v2, v3), GTEST_QOR_NONFATAL_)
#define ASSERT_PRED_FORMAT3(f, v1, v2, v3) \
    GTEST_QOR_ASSERTION_(f(#v1, #v2, #v3, v1, v2, v3), GTEST_QOR_FATAL_)

// A formatter has to take exactly twice as many arguments as there are values, here eight.
#define EXPECT_PRED_FORMAT4(f, v1, v2, v3, v4) \
    GTEST_QOR_ASSERTION_(f(#v1, #v2, #v3, #v4, v1, v2, v3, v4), GTEST_QOR_NONFATAL_)
#define ASSERT_PRED_FORMAT4(f, v1, v2, v3, v4) \
    GTEST_QOR_ASSERTION_(f(#v1, #v2, #v3, #v4, v1, v2, v3, v4), GTEST_QOR_FATAL_)
#define EXPECT_PRED_FORMAT5(f, v1, v2, v3, v4, v5) \
    GTEST_QOR_ASSERTION_(f(#v1, #v2, #v3, #v4, #v5, v1, v2, v3, v4, v5), GTEST_QOR_NONFATAL_)
#define ASSERT_PRED_FORMAT5(f, v1, v2, v3, v4, v5) \
    GTEST_QOR_ASSERTION_(f(#v1, #v2, #v3, #v4, #v5, v1, v2, v3, v4, v5), GTEST_QOR_FATAL_)

// The comparisons' longer names.
#define GTEST_ASSERT_EQ(left, right) ASSERT_EQ(left, right)
// Forwards to the ASSERT_* macro, so it also returns from the current function on failure.
#define GTEST_ASSERT_NE(left, right) ASSERT_NE(left, right)
#define GTEST_ASSERT_LT(left, right) ASSERT_LT(left, right)
#define GTEST_ASSERT_LE(left, right) ASSERT_LE(left, right)
#define GTEST_ASSERT_GT(left, right) ASSERT_GT(left, right)
#define GTEST_ASSERT_GE(left, right) ASSERT_GE(left, right)

// A statement that must record no fatal failure.
#define EXPECT_NO_FATAL_FAILURE(statement)                                                 \
    GTEST_QOR_ASSERTION_(::testing::detail::no_fatal_failure(                              \
                             [&] { statement; }, "`" #statement "` has no fatal failure"), \
                         GTEST_QOR_NONFATAL_)
// Suited to calling a helper that uses ASSERT_*: the helper's own return does not stop the caller,
// and this one does.
#define ASSERT_NO_FATAL_FAILURE(statement)                                                 \
    GTEST_QOR_ASSERTION_(::testing::detail::no_fatal_failure(                              \
                             [&] { statement; }, "`" #statement "` has no fatal failure"), \
                         GTEST_QOR_FATAL_)

// Explicit outcomes.
#define FAIL() GTEST_QOR_FATAL_("explicit failure")
// Forwards to FAIL, so it returns from the function as well, and a message can be streamed after
// it.
#define GTEST_FAIL() FAIL()
// Records the failure without a condition and goes on, so it also fits in functions that return a
// value.
#define ADD_FAILURE() GTEST_QOR_NONFATAL_("explicit failure")
// The failure names `file:line`; the harness places it where the macro stands.
#define ADD_FAILURE_AT(file, line) \
    GTEST_QOR_NONFATAL_(::testing::detail::failure_at_text(file, line))
// Returns like a fatal failure but with the kind `skip`, so the rest of the function does not run.
#define GTEST_SKIP() return GTEST_QOR_REPORT_(skip, "skipped")
// Assigns a Message so that a streamed text compiles here just as it does after the failing
// macros.
#define SUCCEED() ::testing::detail::SuccessNote() = ::testing::Message()
#define GTEST_SUCCEED() SUCCEED()

// A trace line for the failures of the enclosing scope.
#define GTEST_QOR_CONCAT_(a, b) GTEST_QOR_CONCAT_INNER_(a, b)
// The second level is needed because `##` does not expand its operands: pasting directly would
// give `gtest_qor_trace___LINE__`, while going through the outer macro gives, say,
// `gtest_qor_trace_42`.
#define GTEST_QOR_CONCAT_INNER_(a, b) a##b
// A named local, not a temporary, so the trace lasts until the enclosing scope ends. The line
// number in the name allows several in one scope, as long as they stand on different lines.
#define SCOPED_TRACE(message)                                                                      \
    const ::testing::ScopedTrace GTEST_QOR_CONCAT_(gtest_qor_trace_, __LINE__)(__FILE__, __LINE__, \
                                                                               (message))
