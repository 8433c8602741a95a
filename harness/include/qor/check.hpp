// Checks that fail a test and say what went wrong. Each comes in two forms:
// QOR_CHECK* stops the test at the first failure (it panics); QOR_EXPECT*
// records the failure and lets the test go on.
//
//   QOR_CHECK(queue.empty());
//   QOR_CHECK(reply.ok(), "tile {} did not answer", tile);
//   QOR_CHECK_EQ(read_back, written);
//   QOR_EXPECT_LT(latency_us, 250, "on tile {}", tile);
//   QOR_CHECK_THROWS(parse_plan(""));
//   QOR_EXPECT_THROWS_AS(grid.position_of(1472), std::out_of_range);
//   QOR_CHECK_NEAR(measured_ratio, 0.5, 1e-3);
//
// The forms, each with an optional {fmt} message after its operands:
//
//   QOR_CHECK(cond)                  QOR_EXPECT(cond)                  cond is true
//   QOR_CHECK_EQ(a, b)  _NE _LT ...  QOR_EXPECT_EQ(a, b)  _NE _LT ...  a == b, a != b, a < b,
//                                                                      a <= b, a > b, a >= b
//   QOR_CHECK_THROWS(expr)           QOR_EXPECT_THROWS(expr)           expr throws anything
//   QOR_CHECK_THROWS_AS(expr, Type)  QOR_EXPECT_THROWS_AS(expr, Type)  expr throws a Type
//                                                                      (or a type derived from it)
//   QOR_CHECK_NEAR(a, b, tolerance)  QOR_EXPECT_NEAR(a, b, tolerance)  |a - b| <= tolerance
//
// The failure message names the check as written, then the user's message
// after a colon when there is one, then the values involved:
//
//   check `read_back == written` failed: optional message
//     left: 41
//    right: 42
//
//   check `parse_plan("")` throws failed
//     thrown: nothing
//
//   check `grid.position_of(1472)` throws `std::out_of_range` failed
//     thrown: std::invalid_argument: "tile 1472"
//
//   check `|measured_ratio - 0.5| <= 1e-3` failed
//     left: 0.52
//    right: 0.5
//     diff: 0.020000000000000018
//
// The `thrown:` line shows `nothing`, or the type of what was thrown, with
// its quoted what() text when it is a std::exception. NEAR compares numbers
// of any arithmetic type in their common floating-point type (at least
// double); equal values pass (so do two equal infinities) and a NaN never
// does. A panic is not an exception: it passes through the THROWS forms and
// fails the test as usual.
//
// A failed QOR_CHECK* panics at the caller's line with that message. A failed
// QOR_EXPECT* writes, into the test's captured output (standard error when
// output is not captured),
//
//   thread 'name' (tid) failed a check at file:line:column:
//   check `read_back == written` failed
//     left: 41
//    right: 42
//
// after an empty line, as a panic report starts, and the test goes on. When
// the body returns, a test that recorded failed checks fails with the panic
// "N check(s) failed" located at the first of them. Failures recorded on
// threads the test starts (qor::Thread, std::thread, std::async,
// pthread_create) count for the test too. A test that recorded failed checks
// never passes, even when it expects a panic. Outside a test's run (no test
// records them: the main thread outside a body, a thread started outside a
// test) a failed QOR_EXPECT* panics as its QOR_CHECK* form does.
//
// QOR_CHECK(a OP b) and QOR_EXPECT(a OP b), with OP one of ==, !=, <, <=, >,
// >=, compare as QOR_CHECK_EQ and its siblings do and show both values; any
// other condition (`flag`, `!ready`, `a && b`) fails with no values shown.
//
// Each operand is evaluated once; the message is formatted only on failure.
// Values are shown, in this order of preference: texts and characters quoted
// and escaped; std::optional as its value or `nullopt`; pointers as their
// address (or `nullptr`); what {fmt} formats (ranges through fmt/ranges.h);
// what `operator<<` prints to a std::ostream; an enumeration as its
// underlying value; anything else as `<unprintable TYPE>`. Two integers of
// different signedness compare by value (-1 is less than 0u), as
// std::cmp_less does. A C string (`const char*` or a character array)
// compares by its characters when the other side is text too (a C string,
// std::string, std::string_view), never by address; a null C string equals
// only another null one.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "qor/source_location.hpp"

namespace qor::detail {

//! "check {checked} failed", then ": {message}" when there is a message,
//! then `details` (lines that each start with a line feed).
std::string check_failure_text(std::string_view checked, std::string_view details,
                               std::string_view message = {});

//! Fails the calling test: panics with `text` at `location`.
[[noreturn]] void fail_check(const std::string& text, const SourceLocation& location);

//! Records a failed check for the running test, which goes on; without a
//! running test to record it, panics as fail_check does.
void record_failed_check(const std::string& text, const SourceLocation& location);

//! "\n  left: {left}\n right: {right}"
std::string comparison_details(std::string_view left, std::string_view right);

//! "\n  left: {left}\n right: {right}\n  diff: {difference}"
std::string near_details(std::string_view left, std::string_view right,
                         std::string_view difference);

//! "\n  thrown: {thrown}"
std::string thrown_details(std::string_view thrown);

//! Called inside a `catch (...)` handler: rethrows the exception being
//! handled when it is a panic or a thread cancellation, which test code must
//! let go on unwinding; otherwise returns.
void rethrow_if_unwinding_harness();

//! Called inside a `catch (...)` handler, after rethrow_if_unwinding_harness:
//! how the exception being handled shows on a `thrown:` line.
std::string caught_exception_text();

//! `<unprintable TYPE>` with the type's readable name.
std::string unprintable_value_text(const std::type_info& type);

template <typename T>
concept TextLike = std::convertible_to<const T&, std::string_view>;

template <typename T>
concept CharacterLike = std::same_as<T, char> || std::same_as<T, wchar_t> ||
    std::same_as<T, char8_t> || std::same_as<T, char16_t> || std::same_as<T, char32_t>;

// The integer types std::cmp_equal and friends accept.
template <typename T>
concept StandardInteger = std::integral<T> && !std::same_as<T, bool> && !CharacterLike<T>;

template <typename T>
concept StreamPrintable = requires(std::ostream& stream, const T& value) {
    stream << value;
};

template <typename T>
inline constexpr bool is_optional = false;
template <typename T>
inline constexpr bool is_optional<std::optional<T>> = true;

// Text to compare by its characters: not nullptr, which converts to a C string.
template <typename T>
concept ComparableText = TextLike<T> && !std::same_as<T, std::nullptr_t>;

// A C string or character array: text whose type alone would compare by address.
template <typename T>
concept RawText = ComparableText<T> &&(std::is_pointer_v<T> || std::is_array_v<T>);

//! How a check operand shows in the failure message: texts and characters
//! quoted, optionals as their value or `nullopt`, pointers as addresses, then
//! what {fmt} formats, what `operator<<` prints, enumerations by their value.
template <typename T>
std::string operand_text(const T& value) {
    if constexpr (std::same_as<T, std::nullptr_t>) {
        return "nullptr";
    } else if constexpr (std::same_as<T, std::nullopt_t>) {
        return "nullopt";
    } else if constexpr (TextLike<T> && std::is_pointer_v<T>) {
        if (value == nullptr) {
            return "nullptr";
        }
        return fmt::format("{:?}", std::string_view(value));
    } else if constexpr (TextLike<T>) {
        return fmt::format("{:?}", std::string_view(value));
    } else if constexpr (std::same_as<T, char>) {
        return fmt::format("{:?}", value);
    } else if constexpr (is_optional<T>) {
        return value ? operand_text(*value) : std::string("nullopt");
    } else if constexpr (std::is_pointer_v<T> || std::is_member_pointer_v<T>) {
        if (value == nullptr) {
            return "nullptr";
        }
        if constexpr (std::is_pointer_v<T>) {
            return fmt::format("{:#x}", reinterpret_cast<std::uintptr_t>(value));
        } else {
            return unprintable_value_text(typeid(T));
        }
    } else if constexpr (fmt::is_formattable<T>::value) {
        return fmt::format("{}", value);
    } else if constexpr (StreamPrintable<T>) {
        std::ostringstream stream;
        stream << value;
        return std::move(stream).str();
    } else if constexpr (std::is_enum_v<T>) {
        // Unary plus shows an enumeration over a character type as a number.
        return fmt::format("{}", +static_cast<std::underlying_type_t<T>>(value));
    } else {
        return unprintable_value_text(typeid(T));
    }
}

//! A C string as text to compare by its characters; nothing for a null pointer.
template <typename T>
std::optional<std::string_view> compared_text(const T& value) {
    if constexpr (std::is_pointer_v<T>) {
        if (value == nullptr) {
            return std::nullopt;
        }
    }
    return std::string_view(value);
}

enum class Comparison { equal, not_equal, less, less_equal, greater, greater_equal };

template <Comparison op, typename L, typename R>
bool holds_by_value(const L& left, const R& right) {
    if constexpr (op == Comparison::equal) {
        return std::cmp_equal(left, right);
    } else if constexpr (op == Comparison::not_equal) {
        return std::cmp_not_equal(left, right);
    } else if constexpr (op == Comparison::less) {
        return std::cmp_less(left, right);
    } else if constexpr (op == Comparison::less_equal) {
        return std::cmp_less_equal(left, right);
    } else if constexpr (op == Comparison::greater) {
        return std::cmp_greater(left, right);
    } else if constexpr (op == Comparison::greater_equal) {
        return std::cmp_greater_equal(left, right);
    }
}

template <Comparison op, typename L, typename R>
bool holds_by_operator(const L& left, const R& right) {
    if constexpr (op == Comparison::equal) {
        return left == right;
    } else if constexpr (op == Comparison::not_equal) {
        return left != right;
    } else if constexpr (op == Comparison::less) {
        return left < right;
    } else if constexpr (op == Comparison::less_equal) {
        return left <= right;
    } else if constexpr (op == Comparison::greater) {
        return left > right;
    } else if constexpr (op == Comparison::greater_equal) {
        return left >= right;
    }
}

//! `left OP right`; integers of mixed signedness compare by value, and a C
//! string compares by its characters with any other text (a null pointer
//! equals only a null pointer and orders before every text).
template <Comparison op, typename L, typename R>
bool holds(const L& left, const R& right) {
    if constexpr (StandardInteger<L> && StandardInteger<R>) {
        return holds_by_value<op>(left, right);
    } else if constexpr (ComparableText<L> && ComparableText<R> && (RawText<L> || RawText<R>)) {
        return holds_by_operator<op>(compared_text(left), compared_text(right));
    } else {
        return holds_by_operator<op>(left, right);
    }
}

//! One comparison of a decomposed condition: nothing when it holds, else
//! the details that show both sides' values. As an operand of `&&`, `||` or
//! `!`, it is true when it holds.
struct ComparisonOutcome {
    std::optional<std::string> failure;

    explicit operator bool() const { return !failure; }
};

template <Comparison op, typename L, typename R>
ComparisonOutcome comparison_failure(const L& left, const R& right) {
    if (holds<op>(left, right)) {
        return {};
    }
    return {comparison_details(operand_text(left), operand_text(right))};
}

//! The left operand of a decomposed condition: `Decomposer{} <= a` keeps `a`
//! (by reference, for the one full expression of the check) until a
//! comparison operator meets the right operand. Operators of lower precedence
//! than comparisons (`&&`, `||`, `?:`) see its value through `operator bool`.
template <typename L>
struct DecomposedOperand {
    const L& value;

    explicit operator bool() const { return static_cast<bool>(value); }

    template <typename R>
    friend ComparisonOutcome operator==(const DecomposedOperand& left, const R& right) {
        return comparison_failure<Comparison::equal>(left.value, right);
    }
    template <typename R>
    friend ComparisonOutcome operator!=(const DecomposedOperand& left, const R& right) {
        return comparison_failure<Comparison::not_equal>(left.value, right);
    }
    template <typename R>
    friend ComparisonOutcome operator<(const DecomposedOperand& left, const R& right) {
        return comparison_failure<Comparison::less>(left.value, right);
    }
    template <typename R>
    friend ComparisonOutcome operator<=(const DecomposedOperand& left, const R& right) {
        return comparison_failure<Comparison::less_equal>(left.value, right);
    }
    template <typename R>
    friend ComparisonOutcome operator>(const DecomposedOperand& left, const R& right) {
        return comparison_failure<Comparison::greater>(left.value, right);
    }
    template <typename R>
    friend ComparisonOutcome operator>=(const DecomposedOperand& left, const R& right) {
        return comparison_failure<Comparison::greater_equal>(left.value, right);
    }
    // Bitwise operators bind looser than comparisons: `flags & mask` checks the
    // plain result.
    template <typename R>
    friend auto operator&(const DecomposedOperand& left, const R& right) {
        return left.value & right;
    }
    template <typename R>
    friend auto operator|(const DecomposedOperand& left, const R& right) {
        return left.value | right;
    }
    template <typename R>
    friend auto operator^(const DecomposedOperand& left, const R& right) {
        return left.value ^ right;
    }
};

//! Starts decomposing a check's condition: `Decomposer{} <= a == b` is
//! `(Decomposer{} <= a) == b`, as `<=` binds tighter than `==` and as tight
//! as `<`, `<=`, `>`, `>=`, which group from the left.
struct Decomposer {
    template <typename L>
    friend DecomposedOperand<L> operator<=(Decomposer, const L& left) {
        return {left};
    }
};

//! The failure details of a decomposed condition: nothing when it holds; for
//! a comparison, both sides' values; for any other condition, no details.
template <typename Condition>
std::optional<std::string> condition_failure(const Condition& condition) {
    if constexpr (std::same_as<Condition, ComparisonOutcome>) {
        return condition.failure;
    } else {
        if (static_cast<bool>(condition)) {
            return std::nullopt;
        }
        return std::string();
    }
}

//! True when `body` throws.
template <typename Body>
bool throws_anything(Body&& body) {
    try {
        body();
    } catch (...) {
        rethrow_if_unwinding_harness();
        return true;
    }
    return false;
}

//! Nothing when `body` throws an Exception; otherwise what it threw instead
//! ("nothing" when it returned).
template <typename Exception, typename Body>
std::optional<std::string> thrown_instead_of(Body&& body) {
    try {
        body();
    } catch (const Exception&) {
        return std::nullopt;
    } catch (...) {
        rethrow_if_unwinding_harness();
        return caught_exception_text();
    }
    return std::string("nothing");
}

template <typename L, typename R, typename T>
using NearType = std::common_type_t<double, L, R, T>;

//! `|left - right| <= tolerance` in the operands' common floating-point type.
template <typename L, typename R, typename T>
bool near(const L& left, const R& right, const T& tolerance) {
    static_assert(std::is_arithmetic_v<L> && std::is_arithmetic_v<R> && std::is_arithmetic_v<T>,
                  "QOR_CHECK_NEAR and QOR_EXPECT_NEAR compare numbers");
    using F = NearType<L, R, T>;
    const F a = static_cast<F>(left);
    const F b = static_cast<F>(right);
    // Equal values are near whatever the tolerance, equal infinities included.
    return a == b || std::abs(a - b) <= static_cast<F>(tolerance);
}

template <typename L, typename R, typename T>
std::string near_failure_details(const L& left, const R& right, const T& /*tolerance*/) {
    using F = NearType<L, R, T>;
    const F difference = std::abs(static_cast<F>(left) - static_cast<F>(right));
    return near_details(operand_text(left), operand_text(right), operand_text(difference));
}

}  // namespace qor::detail

// The forms below pass the name of the failure routine: fail_check for the
// QOR_CHECK forms, record_failed_check for the QOR_EXPECT forms.

// The condition is decomposed within one full expression, so that the
// temporaries its operands refer to live until their values are shown.
// `Decomposer{} <= a == b` draws g++'s and clang's warning about comparisons
// that do not chain as in mathematics, which is what the decomposition uses.
// clang-format off
#define QOR_DETAIL_CHECK(on_failure, condition, checked, ...)                                     \
    do {                                                                                          \
        _Pragma("GCC diagnostic push")                                                            \
        _Pragma("GCC diagnostic ignored \"-Wparentheses\"")                                       \
        const ::std::optional<::std::string> qor_failure =                                        \
            ::qor::detail::condition_failure(::qor::detail::Decomposer{} <= condition);           \
        _Pragma("GCC diagnostic pop")                                                             \
        if (qor_failure) {                                                                        \
            ::qor::detail::on_failure(::qor::detail::check_failure_text(                          \
                                          checked, *qor_failure                                   \
                                                       __VA_OPT__(, ::fmt::format(__VA_ARGS__))), \
                                      ::qor::SourceLocation::current());                          \
        }                                                                                         \
    } while (false)
// clang-format on

#define QOR_DETAIL_CHECK_COMPARE(on_failure, left, right, op, checked, ...)                       \
    do {                                                                                          \
        const auto& qor_left = (left);                                                            \
        const auto& qor_right = (right);                                                          \
        if (!::qor::detail::holds<::qor::detail::Comparison::op>(qor_left, qor_right)) {          \
            ::qor::detail::on_failure(::qor::detail::check_failure_text(                          \
                                          checked, ::qor::detail::comparison_details(             \
                                                       ::qor::detail::operand_text(qor_left),     \
                                                       ::qor::detail::operand_text(qor_right))    \
                                                       __VA_OPT__(, ::fmt::format(__VA_ARGS__))), \
                                      ::qor::SourceLocation::current());                          \
        }                                                                                         \
    } while (false)

#define QOR_DETAIL_CHECK_THROWS(on_failure, expression, checked, ...)                             \
    do {                                                                                          \
        if (!::qor::detail::throws_anything([&] { (void)(expression); })) {                       \
            ::qor::detail::on_failure(::qor::detail::check_failure_text(                          \
                                          checked, ::qor::detail::thrown_details("nothing")       \
                                                       __VA_OPT__(, ::fmt::format(__VA_ARGS__))), \
                                      ::qor::SourceLocation::current());                          \
        }                                                                                         \
    } while (false)

#define QOR_DETAIL_CHECK_THROWS_AS(on_failure, expression, Type, checked, ...)                    \
    do {                                                                                          \
        const ::std::optional<::std::string> qor_thrown =                                         \
            ::qor::detail::thrown_instead_of<Type>([&] { (void)(expression); });                  \
        if (qor_thrown) {                                                                         \
            ::qor::detail::on_failure(::qor::detail::check_failure_text(                          \
                                          checked, ::qor::detail::thrown_details(*qor_thrown)     \
                                                       __VA_OPT__(, ::fmt::format(__VA_ARGS__))), \
                                      ::qor::SourceLocation::current());                          \
        }                                                                                         \
    } while (false)

#define QOR_DETAIL_CHECK_NEAR(on_failure, left, right, tolerance, checked, ...)                   \
    do {                                                                                          \
        const auto& qor_left = (left);                                                            \
        const auto& qor_right = (right);                                                          \
        const auto& qor_tolerance = (tolerance);                                                  \
        if (!::qor::detail::near(qor_left, qor_right, qor_tolerance)) {                           \
            ::qor::detail::on_failure(::qor::detail::check_failure_text(                          \
                                          checked, ::qor::detail::near_failure_details(           \
                                                       qor_left, qor_right, qor_tolerance)        \
                                                       __VA_OPT__(, ::fmt::format(__VA_ARGS__))), \
                                      ::qor::SourceLocation::current());                          \
        }                                                                                         \
    } while (false)

// Stop at the first failure.
#define QOR_CHECK(condition, ...) \
    QOR_DETAIL_CHECK(fail_check, condition, "`" #condition "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_EQ(left, right, ...)                       \
    QOR_DETAIL_CHECK_COMPARE(fail_check, left, right, equal, \
                             "`" #left " == " #right "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_NE(left, right, ...)                           \
    QOR_DETAIL_CHECK_COMPARE(fail_check, left, right, not_equal, \
                             "`" #left " != " #right "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_LT(left, right, ...)                      \
    QOR_DETAIL_CHECK_COMPARE(fail_check, left, right, less, \
                             "`" #left " < " #right "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_LE(left, right, ...)                            \
    QOR_DETAIL_CHECK_COMPARE(fail_check, left, right, less_equal, \
                             "`" #left " <= " #right "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_GT(left, right, ...)                         \
    QOR_DETAIL_CHECK_COMPARE(fail_check, left, right, greater, \
                             "`" #left " > " #right "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_GE(left, right, ...)                               \
    QOR_DETAIL_CHECK_COMPARE(fail_check, left, right, greater_equal, \
                             "`" #left " >= " #right "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_THROWS(expression, ...)           \
    QOR_DETAIL_CHECK_THROWS(fail_check, expression, \
                            "`" #expression "` throws" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_THROWS_AS(expression, Type, ...)           \
    QOR_DETAIL_CHECK_THROWS_AS(fail_check, expression, Type, \
                               "`" #expression "` throws `" #Type "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_NEAR(left, right, tolerance, ...)                                     \
    QOR_DETAIL_CHECK_NEAR(fail_check, left, right, tolerance,                           \
                          "`|" #left " - " #right "| <= " #tolerance "`" __VA_OPT__(, ) \
                              __VA_ARGS__)

// Record the failure and go on.
#define QOR_EXPECT(condition, ...) \
    QOR_DETAIL_CHECK(record_failed_check, condition, "`" #condition "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_EXPECT_EQ(left, right, ...)                               \
    QOR_DETAIL_CHECK_COMPARE(record_failed_check, left, right, equal, \
                             "`" #left " == " #right "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_EXPECT_NE(left, right, ...)                                   \
    QOR_DETAIL_CHECK_COMPARE(record_failed_check, left, right, not_equal, \
                             "`" #left " != " #right "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_EXPECT_LT(left, right, ...)                              \
    QOR_DETAIL_CHECK_COMPARE(record_failed_check, left, right, less, \
                             "`" #left " < " #right "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_EXPECT_LE(left, right, ...)                                    \
    QOR_DETAIL_CHECK_COMPARE(record_failed_check, left, right, less_equal, \
                             "`" #left " <= " #right "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_EXPECT_GT(left, right, ...)                                 \
    QOR_DETAIL_CHECK_COMPARE(record_failed_check, left, right, greater, \
                             "`" #left " > " #right "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_EXPECT_GE(left, right, ...)                                       \
    QOR_DETAIL_CHECK_COMPARE(record_failed_check, left, right, greater_equal, \
                             "`" #left " >= " #right "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_EXPECT_THROWS(expression, ...)                   \
    QOR_DETAIL_CHECK_THROWS(record_failed_check, expression, \
                            "`" #expression "` throws" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_EXPECT_THROWS_AS(expression, Type, ...)                   \
    QOR_DETAIL_CHECK_THROWS_AS(record_failed_check, expression, Type, \
                               "`" #expression "` throws `" #Type "`" __VA_OPT__(, ) __VA_ARGS__)
#define QOR_EXPECT_NEAR(left, right, tolerance, ...)                                    \
    QOR_DETAIL_CHECK_NEAR(record_failed_check, left, right, tolerance,                  \
                          "`|" #left " - " #right "| <= " #tolerance "`" __VA_OPT__(, ) \
                              __VA_ARGS__)
