// Typed tests (TYPED_TEST_SUITE and TYPED_TEST) and type-parameterised tests
// (TYPED_TEST_SUITE_P, TYPED_TEST_P, REGISTER_TYPED_TEST_SUITE_P,
// INSTANTIATE_TYPED_TEST_SUITE_P). The test `Name` of the fixture template
// `Suite` for the i-th type of its list is the harness test `Suite/i::Name`
// (`Prefix/Suite/i::Name` when instantiated with a prefix); a name
// generator's `GetName<T>(i)` replaces `i`. Inside the body, `TypeParam` is
// the type and `TestFixture` the fixture class.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__GXX_RTTI) || defined(__cpp_rtti)
#include <typeinfo>
#endif

#include "gtest/compat/test.hpp"

namespace testing {

//! A list of types to run typed tests with.
template <typename... T>
struct Types {};

namespace detail {

#if defined(__GXX_RTTI) || defined(__cpp_rtti)
//! The readable name of `type`.
std::string type_name(const std::type_info& type);

//! The name a typed test's listing shows for its type.
template <typename T>
std::string type_parameter_name() {
    return type_name(typeid(T));
}
#else
//! Compiled without RTTI (-fno-rtti), a typed test's listing shows its
//! type as "<type>": the name the library would give is not to be had.
template <typename T>
std::string type_parameter_name() {
    return "<type>";
}
#endif

//! Names each type of a list by its index.
struct DefaultTypeNames {
    template <typename T>
    static std::string GetName(int index) {
        return std::to_string(index);
    }
};

template <typename T>
struct AsTypeList {
    using type = Types<T>;
};
template <typename... T>
struct AsTypeList<Types<T...>> {
    using type = Types<T...>;
};

//! The type list of a typed suite (a Types<...> or one type) and its name generator.
template <typename TypeList, typename NameGenerator = DefaultTypeNames>
struct TypedSuiteArgs {
    using types = typename AsTypeList<TypeList>::type;
    using names = NameGenerator;
};

template <typename... T>
constexpr std::size_t type_count(Types<T...>) {
    return sizeof...(T);
}

//! The test templates of a type-parameterised suite: each is a class with
//! a member template `test` (what TYPED_TEST_P defines).
template <typename... Holders>
struct TemplateList {};

template <template <typename> class Fixture, template <typename> class TestTemplate, typename T>
void register_typed_test(const std::string& suite, const std::string& name, const TestSite& site) {
    add_test({suite, name, type_parameter_name<T>(), {}, site, [site] {
                  run_test<Fixture<T>, TestTemplate<T>>(site);
              }});
}

//! Registers `TestTemplate` for every type of `Args`, in suites named
//! "[prefix/]suite/NAME-OF-TYPE".
template <template <typename> class Fixture, template <typename> class TestTemplate, typename Args,
          typename... T>
void register_typed_tests(const char* prefix, const char* suite, const std::string& name,
                          const TestSite& site, Types<T...>) {
    int index = 0;
    const std::string stem =
        std::string(prefix).empty() ? std::string(suite) : std::string(prefix) + "/" + suite;
    const int expand[] = {0, (register_typed_test<Fixture, TestTemplate, T>(
                                  stem + "/" + Args::names::template GetName<T>(index), name, site),
                              ++index)...};
    (void)expand;
}

template <template <typename> class Fixture, template <typename> class TestTemplate, typename Args>
bool register_typed_suite(const char* suite, const char* name, const TestSite& site) {
    register_typed_tests<Fixture, TestTemplate, Args>("", suite, name, site,
                                                      typename Args::types{});
    return true;
}

//! The names of REGISTER_TYPED_TEST_SUITE_P's list ("A, B, C"), in order.
std::vector<std::string> registered_test_names(const char* names);

template <template <typename> class Fixture, typename Args, typename... Holders>
bool instantiate_typed_suite(const char* prefix, const char* suite, const char* names,
                             const TestSite& site, TemplateList<Holders...>) {
    if (type_count(typename Args::types{}) > 0)
        note_instantiated(suite);
    const std::vector<std::string> test_names = registered_test_names(names);
    std::size_t index = 0;
    const int expand[] = {
        0, (register_typed_tests<Fixture, Holders::template test, Args>(
                prefix, suite, test_names.at(index++).c_str(), site, typename Args::types{}),
            0)...};
    (void)expand;
    return true;
}

}  // namespace detail
}  // namespace testing

// The suite's type list, then optionally a name generator.
#define TYPED_TEST_SUITE(suite, ...) \
    using gtest_qor_types_##suite##_ = ::testing::detail::TypedSuiteArgs<__VA_ARGS__>

#define GTEST_QOR_TYPED_CLASS_(fixture, class_name)      \
    template <typename gtest_qor_type_>                  \
    class class_name : public fixture<gtest_qor_type_> { \
      private:                                           \
        using TestFixture = fixture<gtest_qor_type_>;    \
        using TypeParam = gtest_qor_type_;               \
        void TestBody() override;                        \
    }

#define TYPED_TEST(suite, name)                                                               \
    GTEST_QOR_TYPED_CLASS_(suite, suite##_##name##_Test);                                     \
    GTEST_QOR_UNUSED_ static const bool gtest_qor_typed_##suite##_##name =                    \
        ::testing::detail::register_typed_suite<suite, suite##_##name##_Test,                 \
                                                gtest_qor_types_##suite##_>(#suite, #name,    \
                                                                            GTEST_QOR_SITE_); \
    template <typename gtest_qor_type_>                                                       \
    void suite##_##name##_Test<gtest_qor_type_>::TestBody()

// Type-parameterised suites: the tests live in a namespace of the suite's
// own. Each TYPED_TEST_P defines its test class template `NAME_Test` and a
// class `NAME` that holds it as its member template `test`, so that
// REGISTER_TYPED_TEST_SUITE_P's list of names is a list of classes.
#define TYPED_TEST_SUITE_P(suite)           \
    namespace gtest_qor_suite_##suite##_ {} \
    static_assert(true, "")

#define TYPED_TEST_P(suite, name)                      \
    namespace gtest_qor_suite_##suite##_ {             \
        GTEST_QOR_TYPED_CLASS_(suite, name##_Test);    \
        struct name {                                  \
            template <typename gtest_qor_type_>        \
            using test = name##_Test<gtest_qor_type_>; \
        };                                             \
    }                                                  \
    template <typename gtest_qor_type_>                \
    void gtest_qor_suite_##suite##_::name##_Test<gtest_qor_type_>::TestBody()

#define REGISTER_TYPED_TEST_SUITE_P(suite, ...)                                         \
    namespace gtest_qor_suite_##suite##_ {                                              \
        using gtest_qor_tests = ::testing::detail::TemplateList<__VA_ARGS__>;           \
        GTEST_QOR_UNUSED_ constexpr const char* gtest_qor_test_names = #__VA_ARGS__;    \
        GTEST_QOR_UNUSED_ static const bool gtest_qor_noted =                           \
            ::testing::detail::note_parameterised_suite(#suite, true, GTEST_QOR_SITE_); \
    }                                                                                   \
    static_assert(true, "")

// The type list, then optionally a name generator.
#define INSTANTIATE_TYPED_TEST_SUITE_P(prefix, suite, ...)                                      \
    GTEST_QOR_UNUSED_ static const bool gtest_qor_typed_instance_##prefix##_##suite =           \
        ::testing::detail::instantiate_typed_suite<                                             \
            suite, ::testing::detail::TypedSuiteArgs<__VA_ARGS__>>(                             \
            #prefix, #suite, gtest_qor_suite_##suite##_::gtest_qor_test_names, GTEST_QOR_SITE_, \
            gtest_qor_suite_##suite##_::gtest_qor_tests{})
