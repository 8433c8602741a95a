// Checks that fail a test with a panic that says what went wrong:
//
//   QOR_CHECK(queue.empty());
//   QOR_CHECK(reply.ok(), "tile {} did not answer", tile);
//   QOR_CHECK_EQ(read_back, written);
//   QOR_CHECK_LT(latency_us, 250, "on tile {}", tile);
//
// A failed check panics at the caller's line with
//
//   check `read_back == written` failed: optional message
//     left: 41
//    right: 42
//
// Each operand is evaluated once; the message is formatted only on failure.
// Values are shown with {fmt} (texts and characters quoted and escaped,
// ranges through fmt/ranges.h); a type {fmt} cannot format shows as
// `<unprintable TYPE>`. Two integers of different signedness compare by
// value (-1 is less than 0u), as std::cmp_less does.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "qor/source_location.hpp"

namespace qor::detail {

//! Fails the calling test: the condition text did not hold.
[[noreturn]] void fail_check(std::string_view condition, const SourceLocation& location,
                             std::string_view message = {});

//! Fails the calling test: the comparison text did not hold for these operand texts.
[[noreturn]] void fail_comparison(std::string_view comparison, const std::string& left,
                                  const std::string& right, const SourceLocation& location,
                                  std::string_view message = {});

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

//! How a check operand shows in the failure message.
template <typename T>
std::string operand_text(const T& value) {
    if constexpr (std::same_as<T, std::nullptr_t>) {
        return "nullptr";
    } else if constexpr (TextLike<T> && std::is_pointer_v<T>) {
        if (value == nullptr) {
            return "nullptr";
        }
        return fmt::format("{:?}", std::string_view(value));
    } else if constexpr (TextLike<T>) {
        return fmt::format("{:?}", std::string_view(value));
    } else if constexpr (std::same_as<T, char>) {
        return fmt::format("{:?}", value);
    } else if constexpr (fmt::is_formattable<T>::value) {
        return fmt::format("{}", value);
    } else {
        return unprintable_value_text(typeid(T));
    }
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

//! `left OP right`; integers of mixed signedness compare by value.
template <Comparison op, typename L, typename R>
bool holds(const L& left, const R& right) {
    if constexpr (StandardInteger<L> && StandardInteger<R>) {
        return holds_by_value<op>(left, right);
    } else {
        return holds_by_operator<op>(left, right);
    }
}

}  // namespace qor::detail

#define QOR_CHECK(condition, ...)                                                                \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            ::qor::detail::fail_check(#condition, ::qor::SourceLocation::current()               \
                                                      __VA_OPT__(, ::fmt::format(__VA_ARGS__))); \
        }                                                                                        \
    } while (false)

#define QOR_DETAIL_CHECK_COMPARE(left, right, op, comparison_text, ...)                            \
    do {                                                                                           \
        const auto& qor_left = (left);                                                             \
        const auto& qor_right = (right);                                                           \
        if (!::qor::detail::holds<::qor::detail::Comparison::op>(qor_left, qor_right)) {           \
            ::qor::detail::fail_comparison(comparison_text, ::qor::detail::operand_text(qor_left), \
                                           ::qor::detail::operand_text(qor_right),                 \
                                           ::qor::SourceLocation::current()                        \
                                               __VA_OPT__(, ::fmt::format(__VA_ARGS__)));          \
        }                                                                                          \
    } while (false)

#define QOR_CHECK_EQ(left, right, ...) \
    QOR_DETAIL_CHECK_COMPARE(left, right, equal, #left " == " #right __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_NE(left, right, ...) \
    QOR_DETAIL_CHECK_COMPARE(left, right, not_equal, #left " != " #right __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_LT(left, right, ...) \
    QOR_DETAIL_CHECK_COMPARE(left, right, less, #left " < " #right __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_LE(left, right, ...)                \
    QOR_DETAIL_CHECK_COMPARE(left, right, less_equal, \
                             #left " <= " #right __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_GT(left, right, ...) \
    QOR_DETAIL_CHECK_COMPARE(left, right, greater, #left " > " #right __VA_OPT__(, ) __VA_ARGS__)
#define QOR_CHECK_GE(left, right, ...)                   \
    QOR_DETAIL_CHECK_COMPARE(left, right, greater_equal, \
                             #left " >= " #right __VA_OPT__(, ) __VA_ARGS__)
