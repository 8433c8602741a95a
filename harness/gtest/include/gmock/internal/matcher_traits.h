// Type questions the matchers ask: how a matched value is passed, whether a
// type is a matcher, how two values compare without warnings of their own.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>

namespace testing {

template <typename T>
class Matcher;

namespace detail {

template <typename...>
struct make_void {
    using type = void;
};
template <typename... Ts>
using void_t = typename make_void<Ts...>::type;

//! T without reference and const/volatile.
template <typename T>
using bare_t = typename std::remove_cv<typename std::remove_reference<T>::type>::type;

//! How Matcher<T> receives values: a reference T as itself, others by const
//! reference.
template <typename T>
using matcher_argument_t =
    typename std::conditional<std::is_reference<T>::value, T, const T&>::type;

//! Whether M is a matcher class (declares `is_gtest_matcher`).
template <typename M, typename = void>
struct is_matcher_class : std::false_type {};
template <typename M>
struct is_matcher_class<M, void_t<typename M::is_gtest_matcher>> : std::true_type {};

template <typename M>
struct is_matcher_object : std::false_type {};
template <typename U>
struct is_matcher_object<Matcher<U>> : std::true_type {};

struct matcher_kind_value {};
struct matcher_kind_class {};
struct matcher_kind_object {};
struct matcher_kind_same_object {};

template <typename M, typename T, bool = is_matcher_object<M>::value>
struct object_kind {
    using type = matcher_kind_value;
};
template <typename M, typename T>
struct object_kind<M, T, true> {
    using type =
        typename std::conditional<std::is_same<typename M::Argument, matcher_argument_t<T>>::value,
                                  matcher_kind_same_object, matcher_kind_object>::type;
};

//! How a matcher-like M becomes a Matcher<T>: a Matcher of the same
//! argument type is shared, another converts the value, a matcher class is
//! wrapped, and anything else is a value to be equal to.
template <typename M, typename T>
using matcher_kind_of = typename std::conditional<is_matcher_class<M>::value, matcher_kind_class,
                                                  typename object_kind<M, T>::type>::type;

template <typename T>
struct is_plain_integer
    : std::integral_constant<bool, std::is_integral<T>::value && !std::is_same<T, bool>::value> {};

// Two integers compare in their common type, explicitly (the result the
// operator gives, without the sign-comparison warning in the user's build).
template <typename L, typename R>
auto comparable(const L& value, const R&, std::true_type) -> typename std::common_type<L, R>::type {
    return static_cast<typename std::common_type<L, R>::type>(value);
}
template <typename L, typename R>
const L& comparable(const L& value, const R&, std::false_type) {
    return value;
}
template <typename L, typename R>
using both_integers =
    std::integral_constant<bool, is_plain_integer<L>::value && is_plain_integer<R>::value>;

//! Whether C can be iterated with begin()/end().
template <typename C, typename = void>
struct is_range : std::false_type {};
template <typename C>
struct is_range<C, void_t<decltype(std::begin(std::declval<const C&>())),
                          decltype(std::end(std::declval<const C&>()))>> : std::true_type {};

//! The type of the elements of a range.
template <typename C>
using element_t = bare_t<decltype(*std::begin(std::declval<const C&>()))>;

}  // namespace detail
}  // namespace testing
