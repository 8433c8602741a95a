// How values show in failure messages and parameter listings, under any
// standard from C++14 on and without RTTI. In order of preference: a
// `PrintTo(const T&, std::ostream*)` found beside the type; a class's
// `operator<<` (texts and optionals aside); texts and characters quoted and
// escaped; std::optional as its value or `nullopt`; pointers as their
// address (or `nullptr`); booleans and numbers; ranges as `[1, 2]` (maps as
// `{"a": 1}`, sets as `{1, 2}`); pairs and tuples as `(1, "a")`; what
// `operator<<` prints; an enumeration as its underlying value; anything else
// as `<unprintable TYPE>`.
#pragma once

#include <cstddef>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#if __cplusplus >= 201703L
#include <optional>
#include <string_view>
// Stands for <optional> too: the traits and printers for std::optional and std::nullopt depend on
// it as well as those for string views.
#define GTEST_QOR_HAS_STRING_VIEW_ 1
#endif

namespace testing {

// Declared ahead of its definition because the printers of optionals, ranges, maps and tuples call
// it for their elements. For an element such as int, argument-dependent lookup adds nothing, so
// the name must already be visible where those printers are written.
template <typename T>
std::string PrintToString(const T& value);

namespace detail {

// Going through a struct makes the arguments count, so an ill-formed one drops the specialisation
// that names it. std::void_t would need C++17, and this header also serves C++14.
template <typename...>
struct MakeVoid {
    using type = void;
};
template <typename... T>
using VoidType = typename MakeVoid<T...>::type;

//! `text` quoted, with the characters a reader could not see escaped.
std::string quoted_text(const char* text, std::size_t size);
//! `text` (wide) as L"..." in UTF-8.
std::string quoted_wide_text(const wchar_t* text, std::size_t size);
//! The character quoted: 'a', '\n'.
std::string quoted_character(char character);
//! The address in hexadecimal, or `nullptr`.
std::string address_text(const void* address);
std::string number_text(bool value);
// An int or a short converts equally well to several of these overloads, which makes a direct call
// ambiguous. The integer printer widens its value first.
std::string number_text(long long value);
std::string number_text(unsigned long long value);
std::string number_text(float value);
std::string number_text(double value);
std::string number_text(long double value);
//! `<unprintable TYPE>`.
std::string unprintable_text(const std::string& type);

//! The readable name of a type from a __PRETTY_FUNCTION__ that ends in
//! `[with T = TYPE]` (g++) or `[T = TYPE]` (clang); "<type>" when it has none.
std::string type_name_from_signature(const char* signature);

// The parameter has to be called `T`, since type_name_from_signature looks for `T = TYPE`.
// Returning a plain `const char*` also matters: g++ lists aliases such as std::string after the
// template arguments when a signature mentions them, and the type would no longer end the text.
template <typename T>
const char* type_signature() {
    return __PRETTY_FUNCTION__;
}

//! The name of `T`, as the compiler spells it; no RTTI needed.
template <typename T>
std::string type_name_of() {
    return type_name_from_signature(type_signature<T>());
}

// Poison pill: unqualified PrintTo below finds only what argument-dependent
// lookup brings in, the user's overloads beside their types.
void PrintTo() = delete;

// True when the call compiles, implicit conversions included, so an overload for a base class
// serves derived classes too. An int brings in no namespace of its own, so a global PrintTo(int,
// std::ostream*) goes unnoticed.
template <typename T, typename = void>
struct HasPrintTo : std::false_type {};
template <typename T>
struct HasPrintTo<
    T, VoidType<decltype(PrintTo(std::declval<const T&>(), std::declval<std::ostream*>()))>>
    : std::true_type {};

// Implicit conversions count here as well: an unscoped enumeration is printable through its
// promotion to an integer, while a scoped one needs an `operator<<` of its own.
template <typename T, typename = void>
struct StreamPrintable : std::false_type {};
template <typename T>
struct StreamPrintable<
    T, VoidType<decltype(std::declval<std::ostream&>() << std::declval<const T&>())>>
    : std::true_type {};

// Tests a const value, so a type whose begin() and end() are non-const members is no range here.
// Built-in arrays are.
template <typename T, typename = void>
struct IsRange : std::false_type {};
template <typename T>
struct IsRange<
    T, VoidType<decltype(std::begin(std::declval<const T&>()), std::end(std::declval<const T&>()))>>
    : std::true_type {};

template <typename T, typename = void>
struct IsMap : std::false_type {};
template <typename T>
struct IsMap<T, VoidType<typename T::mapped_type>> : std::true_type {};

// Maps have a `key_type` too, so this is true for them as well; print_kind must ask IsMap first.
template <typename T, typename = void>
struct IsSet : std::false_type {};
template <typename T>
struct IsSet<T, VoidType<typename T::key_type>> : std::true_type {};

template <typename T>
struct IsTuple : std::false_type {};
template <typename... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};
template <typename A, typename B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

template <typename T>
struct IsOptional : std::false_type {};

// nullptr converts to `const char*` and is left out so that it reaches its own kind. Arrays of
// char and classes that convert to `const char*` count as text.
template <typename T>
struct IsText : std::integral_constant<bool, (std::is_convertible<const T&, const char*>::value &&
                                              !std::is_same<T, std::nullptr_t>::value) ||
                                                 std::is_same<T, std::string>::value> {};
template <typename T>
struct IsWideText
    : std::integral_constant<bool, (std::is_convertible<const T&, const wchar_t*>::value &&
                                    !std::is_same<T, std::nullptr_t>::value) ||
                                       std::is_same<T, std::wstring>::value> {};

#ifdef GTEST_QOR_HAS_STRING_VIEW_
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
// std::string and C strings convert to a view too; excluding IsText leaves them to the text
// printer. A class that converts to std::string_view prints as quoted text even if it has an
// `operator<<`.
template <typename T>
struct IsStringView
    : std::integral_constant<bool, std::is_convertible<const T&, std::string_view>::value &&
                                       !std::is_same<T, std::nullptr_t>::value &&
                                       !IsText<T>::value> {};
#else
template <typename T>
struct IsStringView : std::false_type {};
#endif

// The kinds only select a `print` overload; preference comes from the chain in print_kind. A new
// kind needs both a branch there and an overload of `print`.
enum class PrintKind {
    print_to,
    stream_class,
    null_pointer,
    null_optional,
    text,
    string_view,
    wide_text,
    character,
    optional,
    pointer,
    member_pointer,
    boolean,
    integer,
    floating,
    map,
    set,
    range,
    tuple,
    stream,
    enumeration,
    unprintable,
};

template <typename T>
constexpr bool is_null_optional() {
#ifdef GTEST_QOR_HAS_STRING_VIEW_
    return std::is_same<T, std::nullopt_t>::value;
#else
    return false;
#endif
}

template <typename T>
constexpr PrintKind print_kind() {
    // The first match wins, so narrow tests precede wide ones: char and bool are integral types
    // and would otherwise print as integers. signed char and unsigned char do reach `integer` and
    // show as numbers. A class with its own `operator<<` is taken before the range tests, so a
    // std::filesystem::path, whose elements are paths again, is streamed instead of being walked
    // endlessly.
    return HasPrintTo<T>::value ? PrintKind::print_to
           : std::is_class<T>::value && !IsText<T>::value && !IsWideText<T>::value &&
                   !IsStringView<T>::value && !IsOptional<T>::value && StreamPrintable<T>::value
               ? PrintKind::stream_class
           : std::is_same<T, std::nullptr_t>::value ? PrintKind::null_pointer
           : is_null_optional<T>()                  ? PrintKind::null_optional
           : IsText<T>::value                       ? PrintKind::text
           : IsStringView<T>::value                 ? PrintKind::string_view
           : IsWideText<T>::value                   ? PrintKind::wide_text
           : std::is_same<T, char>::value           ? PrintKind::character
           : IsOptional<T>::value                   ? PrintKind::optional
           : std::is_pointer<T>::value              ? PrintKind::pointer
           : std::is_member_pointer<T>::value       ? PrintKind::member_pointer
           : std::is_same<T, bool>::value           ? PrintKind::boolean
           : std::is_integral<T>::value             ? PrintKind::integer
           : std::is_floating_point<T>::value       ? PrintKind::floating
           : IsRange<T>::value && IsMap<T>::value   ? PrintKind::map
           : IsRange<T>::value && IsSet<T>::value   ? PrintKind::set
           : IsRange<T>::value                      ? PrintKind::range
           : IsTuple<T>::value                      ? PrintKind::tuple
           : StreamPrintable<T>::value              ? PrintKind::stream
           : std::is_enum<T>::value                 ? PrintKind::enumeration
                                                    : PrintKind::unprintable;
}

// Turns the kind into a type, so overload resolution picks the printer and only the chosen body is
// instantiated. Each body may therefore use operations that only its own kind supports.
template <PrintKind kind>
using PrintAs = std::integral_constant<PrintKind, kind>;

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::print_to>) {
    std::ostringstream stream;
    PrintTo(value, &stream);
    return stream.str();
}

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::stream_class>) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// Prints just as `stream_class` does but ranks much lower: it serves types that are not classes,
// such as unscoped enumerations, once the more specific kinds have been ruled out.
template <typename T>
std::string print(const T& value, PrintAs<PrintKind::stream>) {
    return print(value, PrintAs<PrintKind::stream_class>());
}

template <typename T>
std::string print(const T&, PrintAs<PrintKind::null_pointer>) {
    return "nullptr";
}

template <typename T>
std::string print(const T&, PrintAs<PrintKind::null_optional>) {
    return "nullopt";
}

// Null is tested first because taking the length reads through the pointer. Character arrays come
// here as well and end at their first null character: the literal "a\0b" shows as "a", whereas a
// std::string holding those three characters is passed on with its full size.
inline std::string print_text(const char* text) {
    return text == nullptr ? std::string("nullptr")
                           : quoted_text(text, std::char_traits<char>::length(text));
}
inline std::string print_text(const std::string& text) {
    return quoted_text(text.data(), text.size());
}

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::text>) {
    return print_text(value);
}

#ifdef GTEST_QOR_HAS_STRING_VIEW_
template <typename T>
std::string print(const T& value, PrintAs<PrintKind::string_view>) {
    const std::string_view text(value);
    return quoted_text(text.data(), text.size());
}
#endif

inline std::string print_wide_text(const wchar_t* text) {
    return text == nullptr ? std::string("nullptr")
                           : quoted_wide_text(text, std::char_traits<wchar_t>::length(text));
}
inline std::string print_wide_text(const std::wstring& text) {
    return quoted_wide_text(text.data(), text.size());
}

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::wide_text>) {
    return print_wide_text(value);
}

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::character>) {
    return quoted_character(value);
}

// The content prints as it would alone, so an optional holding 3 shows as `3`. An optional that
// holds an empty optional shows as `nullopt`, just like an empty one.
template <typename T>
std::string print(const T& value, PrintAs<PrintKind::optional>) {
    return value ? PrintToString(*value) : std::string("nullopt");
}

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::pointer>) {
    // Through a void pointer of the same constness, function pointers included.
    return address_text(reinterpret_cast<const void*>(value));
}

// A member pointer cannot be cast to `const void*`, so one that is not null shows only its type.
template <typename T>
std::string print(const T& value, PrintAs<PrintKind::member_pointer>) {
    return value == nullptr ? std::string("nullptr") : unprintable_text(type_name_of<T>());
}

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::boolean>) {
    return number_text(static_cast<bool>(value));
}

// Widening by signedness keeps the value and matches exactly one number_text overload: a signed
// char of -1 becomes -1 as long long, an unsigned char of 200 becomes 200 as unsigned long long.
template <typename T>
std::string print(const T& value, PrintAs<PrintKind::integer>) {
    using Wide =
        typename std::conditional<std::is_signed<T>::value, long long, unsigned long long>::type;
    return number_text(static_cast<Wide>(value));
}

inline std::string print_floating(float value) {
    return number_text(value);
}
inline std::string print_floating(double value) {
    return number_text(value);
}
inline std::string print_floating(long double value) {
    return number_text(value);
}

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::floating>) {
    return print_floating(value);
}

//! The elements of a range, each as PrintToString shows it, between `open`
//! and `close`.
template <typename Range>
std::string print_elements(const Range& range, const char* open, const char* close) {
    std::string text = open;
    bool first = true;
    for (const auto& element : range) {
        // The separator goes before each element but the first: 1 and 2 build `[`, `[1`, `[1, 2`,
        // then `[1, 2]`. An empty range gives `[]`.
        if (!first)
            text += ", ";
        first = false;
        text += PrintToString(element);
    }
    return text + close;
}

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::map>) {
    std::string text = "{";
    bool first = true;
    for (const auto& element : value) {
        if (!first)
            text += ", ";
        first = false;
        // Key and value are printed separately because the element is a pair, which PrintToString
        // would show as `("a", 1)` instead of `"a": 1`.
        text += PrintToString(element.first) + ": " + PrintToString(element.second);
    }
    return text + "}";
}

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::set>) {
    return print_elements(value, "{", "}");
}

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::range>) {
    return print_elements(value, "[", "]");
}

template <typename Tuple, std::size_t... index>
std::string print_tuple(const Tuple& tuple, std::index_sequence<index...>) {
    std::string text = "(";
    // A braced list is evaluated from left to right, which appends the elements in order without
    // the fold expressions of C++17. Each entry does its append and then yields 0; the leading 0
    // keeps the array from being empty for std::tuple<>, which prints as `()`.
    const int expand[] = {
        0, (text += (index == 0 ? "" : ", ") + PrintToString(std::get<index>(tuple)), 0)...};
    (void)expand;
    return text + ")";
}

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::tuple>) {
    return print_tuple(value, std::make_index_sequence<std::tuple_size<T>::value>());
}

template <typename T>
std::string print(const T& value, PrintAs<PrintKind::enumeration>) {
    using Underlying = typename std::underlying_type<T>::type;
    // Both overloads named here must stay above this function, since an integer argument brings in
    // no namespace to find later ones. Every underlying type but bool prints as a number: an
    // enumerator of value 'a' over char shows as 97.
    return print(static_cast<Underlying>(value), PrintAs < std::is_same<Underlying, bool>::value
                                                     ? PrintKind::boolean
                                                     : PrintKind::integer > ());
}

// The value is not touched, so this compiles for whatever the other kinds turned down.
template <typename T>
std::string print(const T&, PrintAs<PrintKind::unprintable>) {
    return unprintable_text(type_name_of<T>());
}

}  // namespace detail

//! How a value shows in failure messages and parameter listings (see the
//! head of this file for the order of preference).
template <typename T>
std::string PrintToString(const T& value) {
    // The qualified name is looked up here, so a new `print` overload has to be declared above
    // this point. `T` keeps array types: "ab" arrives as char[3] and is classed as text because it
    // converts to `const char*`.
    return detail::print(value, detail::PrintAs<detail::print_kind<T>()>());
}

}  // namespace testing
