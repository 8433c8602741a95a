// Tests over types: one definition, one test per type of a list.
//
//   using counters = qor::types<int, unsigned, long long>;
//
//   QOR_TYPE_TEST(counts_from_zero, T, counters) {
//       QOR_CHECK_EQ(T{} + T{1}, T{1});
//   }
//
// defines `counts_from_zero/int`, `counts_from_zero/unsigned_int` and
// `counts_from_zero/long_long_int` (in a namespace, `SCOPE::counts_from_zero/int`,
// ...); the body is a template over the type named by the second argument.
// A list of several types holds commas, so it is named first with `using`.
// A type is labelled by its name as the compiler writes it (a space between
// two words becomes `_`, other spaces are left out), which may differ between
// compilers for library types (`std::string` is `std::__cxx11::basic_string<char>`
// for g++); give a type a label of its own by specialising qor::type_label:
//
//   template <> std::string qor::type_label<std::string>() { return "string"; }
//
// (in one source file, before the tests that use it; `inline` in a header).
//
// Attributes follow the list and apply to every type.
//
// QOR_FIXTURE_TYPE_TEST(fixture, name, T, list, ...) adds a fixture
// (fixture.hpp): `fixture` is a class template, given each type in turn; the
// body reaches its members through `this->` (they are in a dependent base).
#pragma once

#include <string>
#include <vector>

#include "qor/fixture.hpp"
#include "qor/test.hpp"
#include "qor/test_instances.hpp"

namespace qor {

//! The list of types a QOR_TYPE_TEST runs over.
template <class... Types>
struct types {};

//! The label of `T`'s test: the type's name as the compiler writes it.
//! Specialise it for a label of your own.
template <class T>
std::string type_label() {
    return detail::type_label_from_probe(detail::type_probe<T>());
}

namespace detail {

//! One instance per type of the list, each calling `run.template operator()<T>()`.
template <class... Types, class Run>
std::vector<Instance> type_instances(types<Types...>, Run run) {
    return {Instance{type_label<Types>(), [run] { run.template operator()<Types>(); }}...};
}

}  // namespace detail

}  // namespace qor

// As QOR_TEST, with the body a function template over the type.
// clang-format off
#define QOR_TYPE_TEST(name, type, list, ...)                                     \
    namespace qor_test_##name {                                                  \
    template <class type>                                                        \
    static void body();                                                          \
    static const char* scope_probe() { return __PRETTY_FUNCTION__; }             \
    _Pragma("GCC diagnostic push")                                               \
    _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")           \
    static const ::qor::detail::InstancesRegistration registration{              \
        #name, sizeof("QOR_TYPE_TEST(") - 1, "qor_test_" #name, scope_probe(),   \
        ::qor::detail::type_instances(list{},                                    \
                                      []<class qor_type>() { body<qor_type>(); }), \
        ::qor::SourceLocation::current(), QOR_DETAIL_SOURCE_ROOT,                \
        ::qor::TestAttributes{__VA_ARGS__}};                                     \
    _Pragma("GCC diagnostic pop")                                                \
    }                                                                            \
    template <class type>                                                        \
    void qor_test_##name::body()

// The test class template derives from the fixture template given the type.
#define QOR_FIXTURE_TYPE_TEST(fixture, name, type, list, ...)                    \
    namespace qor_test_##name {                                                  \
    template <class type>                                                        \
    struct fixture_test : fixture<type> {                                        \
        void qor_body();                                                         \
    };                                                                           \
    static const char* scope_probe() { return __PRETTY_FUNCTION__; }             \
    _Pragma("GCC diagnostic push")                                               \
    _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")           \
    static const ::qor::detail::InstancesRegistration registration{              \
        #name, sizeof("QOR_FIXTURE_TYPE_TEST(" #fixture ", ") - 1,               \
        "qor_test_" #name, scope_probe(),                                        \
        ::qor::detail::type_instances(list{}, []<class qor_type>() {             \
            ::qor::detail::run_in_fixture<fixture_test<qor_type>>(               \
                [](fixture_test<qor_type>& test) { test.qor_body(); });          \
        }),                                                                      \
        ::qor::SourceLocation::current(), QOR_DETAIL_SOURCE_ROOT,                \
        ::qor::TestAttributes{__VA_ARGS__}};                                     \
    _Pragma("GCC diagnostic pop")                                                \
    }                                                                            \
    template <class type>                                                        \
    void qor_test_##name::fixture_test<type>::qor_body()
// clang-format on
