// Tests over values: one definition, one test per value of a list.
//
//   QOR_VALUE_TEST(round_trips, tile, qor::values(0u, 1u, 367u, 1471u)) {
//       QOR_CHECK_EQ(grid.tile_at(grid.position_of(tile)), tile);
//   }
//
// defines the tests `round_trips/0` to `round_trips/3` (in a namespace,
// `SCOPE::round_trips/0`, ...); the body sees the value as a const reference
// named by the second argument. The list is any expression of a
// qor::ValueList<T> or of a range (std::vector, std::array, ...); one with a
// comma outside parentheses (a template argument list) goes in parentheses.
// It is evaluated once, when the program starts, so a list defined in
// another file may not exist yet: define it in the same file, above the test.
//
// Lists:
//   qor::values(a, b, c)            the values given, labelled by index
//   qor::values<std::string>("a")   the same, converted to the type given
//   qor::values_in(range)           the elements of a container or range
//   qor::range(first, last, step)   first, first + step, ... up to, not including, last
//   qor::bools()                    false and true, labelled `false` and `true`
//   qor::table<T>({{"label", value}, ...})  values with labels of their own
//   qor::combine(list, list, ...)   every combination, as a std::tuple (use
//                                   `const auto& [a, b] = value;`), labelled
//                                   with the parts' labels joined by '/'
//   list.labelled_by(function)      the same values, labelled by a function
//                                   from the value to a std::string
//
// Names are stable across runs: a value's label is its index in its list, its
// own label, or what the label function makes of it. Labels follow the rules
// of test_instances.hpp; a bad one stops the program with an error naming
// the test. Attributes (`.ignore`, `.should_panic`, `.kind`) follow the list
// and apply to every value.
//
// QOR_FIXTURE_VALUE_TEST(fixture, name, value, list, ...) adds a fixture
// (fixture.hpp): a fixture constructible from `const T&` is built from the
// test's value, any other with its default constructor.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <ranges>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "qor/fixture.hpp"
#include "qor/test.hpp"
#include "qor/test_instances.hpp"

namespace qor {

//! A value of a list with the label that names its test.
template <class T>
struct Labelled {
    using value_type = T;
    std::string label;
    T value;
};

//! The values a QOR_VALUE_TEST runs over, each with its label, in order.
template <class T>
class ValueList {
  public:
    using value_type = T;

    ValueList() = default;
    //! The values of `entries`, labelled as given.
    explicit ValueList(std::vector<Labelled<T>> entries) : entries_(std::move(entries)) {}

    //! The values of `values`, labelled by their index: `0`, `1`, ...
    static ValueList indexed(std::vector<T> values) {
        std::vector<Labelled<T>> entries;
        entries.reserve(values.size());
        for (std::size_t index = 0; index < values.size(); ++index)
            entries.push_back({std::to_string(index), std::move(values[index])});
        return ValueList(std::move(entries));
    }

    //! The same values, each labelled by `label(value)` (a std::string).
    template <class LabelFunction>
    ValueList labelled_by(LabelFunction label) const {
        std::vector<Labelled<T>> entries;
        entries.reserve(entries_.size());
        for (const Labelled<T>& entry : entries_)
            entries.push_back({std::string(label(entry.value)), entry.value});
        return ValueList(std::move(entries));
    }

    const std::vector<Labelled<T>>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }

  private:
    std::vector<Labelled<T>> entries_;
};

//! The values given, labelled by index; of type `T` when given, else of the
//! values' common type.
template <class T = void, class... Values>
auto values(Values&&... given) {
    using Value =
        std::conditional_t<std::is_void_v<T>, std::common_type_t<std::decay_t<Values>...>, T>;
    std::vector<Value> list;
    list.reserve(sizeof...(Values));
    (list.push_back(static_cast<Value>(std::forward<Values>(given))), ...);
    return ValueList<Value>::indexed(std::move(list));
}

//! The elements of `elements` (any container or range), labelled by index.
template <std::ranges::input_range Range>
auto values_in(Range&& elements) {
    using Value = std::ranges::range_value_t<Range>;
    std::vector<Value> list;
    for (auto&& element : elements)
        list.push_back(static_cast<Value>(element));
    return ValueList<Value>::indexed(std::move(list));
}

//! `first`, `first + step`, ... while below `last` (above it for a negative
//! step), labelled by index; it stops before a step that would wrap around.
//! A zero step gives no value, which a test refuses at start-up.
template <class T>
ValueList<T> range(T first, T last, T step = T{1}) {
    std::vector<T> list;
    if (step == T{})
        return ValueList<T>::indexed(std::move(list));
    const bool upward = step > T{};
    for (T value = first; upward ? value < last : last < value;) {
        list.push_back(value);
        const auto next = static_cast<T>(value + step);
        if (upward ? !(value < next) : !(next < value))
            break;
        value = next;
    }
    return ValueList<T>::indexed(std::move(list));
}

//! `false` and `true`, labelled `false` and `true`.
inline ValueList<bool> bools() {
    return ValueList<bool>({{"false", false}, {"true", true}});
}

//! Values with labels of their own: `qor::table<Case>({{"empty", {...}}, ...})`.
template <class T>
ValueList<T> table(std::initializer_list<Labelled<T>> entries) {
    return ValueList<T>(std::vector<Labelled<T>>(entries));
}

namespace detail {

template <class T>
struct IsValueList : std::false_type {};
template <class T>
struct IsValueList<ValueList<T>> : std::true_type {};

//! A ValueList as it is; any range as its elements labelled by index.
template <class List>
auto as_value_list(List&& list) {
    if constexpr (IsValueList<std::remove_cvref_t<List>>::value) {
        return std::remove_cvref_t<List>(std::forward<List>(list));
    } else {
        return values_in(std::forward<List>(list));
    }
}

template <class List>
using ValueOf = typename decltype(as_value_list(std::declval<List>()))::value_type;

//! One instance per value of `list`, each calling `run` with its value.
template <class List, class Run>
std::vector<Instance> value_instances(List&& list, Run run) {
    using Value = ValueOf<List>;
    const auto shared_list =
        std::make_shared<const ValueList<Value>>(as_value_list(std::forward<List>(list)));
    std::vector<Instance> instances;
    instances.reserve(shared_list->size());
    for (std::size_t index = 0; index < shared_list->size(); ++index) {
        instances.push_back({shared_list->entries()[index].label, [shared_list, index, run] {
                                 run(shared_list->entries()[index].value);
                             }});
    }
    return instances;
}

//! Runs a fixture test's body with `value`, building the fixture from it
//! when the fixture takes it.
template <class Test, class Value>
void run_value_in_fixture(const Value& value) {
    const auto run = [&value](Test& test) { test.qor_body(value); };
    if constexpr (std::is_constructible_v<Test, const Value&>) {
        run_in_fixture<Test>(run, value);
    } else {
        run_in_fixture<Test>(run);
    }
}

//! The combinations of `list`'s values with those of `rest`.
template <class List, class... Rest>
auto combinations(const List& list, const Rest&... rest) {
    using Value = ValueOf<const List&>;
    std::vector<Labelled<std::tuple<Value>>> heads;
    const auto values = as_value_list(list);
    for (const auto& entry : values.entries())
        heads.push_back({entry.label, std::tuple<Value>(entry.value)});
    if constexpr (sizeof...(Rest) == 0) {
        return heads;
    } else {
        const auto tails = combinations(rest...);
        using Tuple = decltype(std::tuple_cat(heads.front().value, tails.front().value));
        std::vector<Labelled<Tuple>> entries;
        for (const auto& head : heads) {
            for (const auto& tail : tails)
                entries.push_back(
                    {head.label + "/" + tail.label, std::tuple_cat(head.value, tail.value)});
        }
        return entries;
    }
}

}  // namespace detail

//! Every combination of one value of each list, as a std::tuple, first list
//! outermost, labelled `label_a/label_b/...`.
template <class... Lists>
auto combine(const Lists&... lists) {
    auto entries = detail::combinations(lists...);
    using Tuple = typename decltype(entries)::value_type::value_type;
    return ValueList<Tuple>(std::move(entries));
}

}  // namespace qor

// As QOR_TEST: the test's own namespace holds `qor_value_type`, the body
// `body(const qor_value_type&)` and the registration of every instance. A
// body need not use its value (a fixture built from it may be all it needs).
// clang-format off
#define QOR_VALUE_TEST(name, value, list, ...)                                   \
    namespace qor_test_##name {                                                  \
    using qor_value_type = ::qor::detail::ValueOf<decltype(list)>;               \
    static void body([[maybe_unused]] const qor_value_type& value);              \
    static const char* scope_probe() { return __PRETTY_FUNCTION__; }             \
    _Pragma("GCC diagnostic push")                                               \
    _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")           \
    static const ::qor::detail::InstancesRegistration registration{              \
        #name, sizeof("QOR_VALUE_TEST(") - 1, "qor_test_" #name, scope_probe(),  \
        ::qor::detail::value_instances(list, &body),                             \
        ::qor::SourceLocation::current(), QOR_DETAIL_SOURCE_ROOT,                \
        ::qor::TestAttributes{__VA_ARGS__}};                                     \
    _Pragma("GCC diagnostic pop")                                                \
    }                                                                            \
    void qor_test_##name::body([[maybe_unused]] const qor_value_type& value)

// The test class derives from the fixture and takes its constructors, so a
// fixture that is built from the value gets it.
#define QOR_FIXTURE_VALUE_TEST(fixture, name, value, list, ...)                  \
    namespace qor_test_##name {                                                  \
    using qor_value_type = ::qor::detail::ValueOf<decltype(list)>;               \
    struct fixture_test : fixture {                                              \
        using fixture::fixture;                                                  \
        void qor_body([[maybe_unused]] const qor_value_type& value);             \
    };                                                                           \
    static void body(const qor_value_type& value) {                              \
        ::qor::detail::run_value_in_fixture<fixture_test>(value);                \
    }                                                                            \
    static const char* scope_probe() { return __PRETTY_FUNCTION__; }             \
    _Pragma("GCC diagnostic push")                                               \
    _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")           \
    static const ::qor::detail::InstancesRegistration registration{              \
        #name, sizeof("QOR_FIXTURE_VALUE_TEST(" #fixture ", ") - 1,              \
        "qor_test_" #name, scope_probe(),                                        \
        ::qor::detail::value_instances(list, &body),                             \
        ::qor::SourceLocation::current(), QOR_DETAIL_SOURCE_ROOT,                \
        ::qor::TestAttributes{__VA_ARGS__}};                                     \
    _Pragma("GCC diagnostic pop")                                                \
    }                                                                            \
    void qor_test_##name::fixture_test::qor_body([[maybe_unused]] const qor_value_type& value)
// clang-format on
