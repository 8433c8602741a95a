// Value-parameterised tests: TEST_P patterns, instantiated over the values
// of a generator by INSTANTIATE_TEST_SUITE_P. The test `Name` of fixture
// `Suite` instantiated as `Prefix` over values v0, v1, ... is the harness
// test `Prefix/Suite::Name/0`, `Prefix/Suite::Name/1`, ... (the index, or
// what the name generator makes of the value), so its report class is
// `Prefix/Suite`. Patterns and instantiations may come in any order, from
// any file: the tests are made when RUN_ALL_TESTS starts.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "gtest/compat/message.hpp"
#include "gtest/compat/test.hpp"

namespace testing {

namespace detail {

//! The parameter of the test running on this thread, for GetParam().
template <typename T>
struct ParamSlot {
    static thread_local const T* current;
};
template <typename T>
thread_local const T* ParamSlot<T>::current = nullptr;

}  // namespace detail

//! A fixture's access to its parameter.
template <typename T>
class WithParamInterface {
  public:
    using ParamType = T;
    virtual ~WithParamInterface() = default;
    //! The value this test runs with.
    static const ParamType& GetParam() { return *detail::ParamSlot<T>::current; }
};

//! The base of a value-parameterised fixture.
template <typename T>
class TestWithParam : public Test, public WithParamInterface<T> {};

//! What a name generator gets: a value and its index in the generator.
template <typename T>
struct TestParamInfo {
    TestParamInfo(const T& a_param, std::size_t an_index) : param(a_param), index(an_index) {}
    T param;
    std::size_t index;
};

//! A name generator that names each test after its printed value.
struct PrintToStringParamName {
    template <typename T>
    std::string operator()(const TestParamInfo<T>& info) const {
        return PrintToString(info.param);
    }
};

//! The values of one instantiation, in order.
template <typename T>
class ParamGenerator {
  public:
    using value_type = T;
    ParamGenerator() = default;
    explicit ParamGenerator(std::vector<T> values) : values_(std::move(values)) {}
    //! Converts each value of another generator.
    template <typename U,
              typename = typename std::enable_if<!std::is_same<U, T>::value &&
                                                 std::is_constructible<T, const U&>::value>::type>
    ParamGenerator(const ParamGenerator<U>& other) {
        for (const U& value : other)
            values_.push_back(static_cast<T>(value));
    }
    auto begin() const { return values_.begin(); }
    auto end() const { return values_.end(); }
    std::size_t size() const { return values_.size(); }

  private:
    std::vector<T> values_;
};

namespace detail {

//! The arguments of Values(...), converted to the parameter type when used.
template <typename... Args>
class ValueList {
  public:
    explicit ValueList(Args... args) : values_(std::move(args)...) {}
    template <typename T>
    operator ParamGenerator<T>() const {
        return ParamGenerator<T>(converted<T>(std::index_sequence_for<Args...>()));
    }

  private:
    template <typename T, std::size_t... index>
    std::vector<T> converted(std::index_sequence<index...>) const {
        return std::vector<T>{static_cast<T>(std::get<index>(values_))...};
    }

    std::tuple<Args...> values_;
};

//! The generators of Combine(...): every combination, the last varying fastest.
template <typename... Generators>
class CombinedList {
  public:
    explicit CombinedList(Generators... generators) : generators_(std::move(generators)...) {}
    template <typename... T,
              typename = typename std::enable_if<sizeof...(T) == sizeof...(Generators)>::type>
    operator ParamGenerator<std::tuple<T...>>() const {
        return combined<T...>(std::index_sequence_for<Generators...>());
    }

  private:
    template <typename... T, std::size_t... index>
    ParamGenerator<std::tuple<T...>> combined(std::index_sequence<index...>) const {
        std::vector<std::tuple<T...>> combinations;
        combine(combinations, std::tuple<>(), ParamGenerator<T>(std::get<index>(generators_))...);
        return ParamGenerator<std::tuple<T...>>(std::move(combinations));
    }
    template <typename Result, typename Prefix>
    static void combine(std::vector<Result>& out, const Prefix& prefix) {
        out.push_back(prefix);
    }
    template <typename Result, typename Prefix, typename First, typename... Rest>
    static void combine(std::vector<Result>& out, const Prefix& prefix,
                        const ParamGenerator<First>& first, const ParamGenerator<Rest>&... rest) {
        for (const First& value : first)
            combine(out, std::tuple_cat(prefix, std::tuple<First>(value)), rest...);
    }

    std::tuple<Generators...> generators_;
};

}  // namespace detail

//! The given values.
template <typename... Args>
detail::ValueList<Args...> Values(Args... args) {
    return detail::ValueList<Args...>(std::move(args)...);
}

//! The elements from `begin` to `end`.
template <typename Iterator>
ParamGenerator<typename std::iterator_traits<Iterator>::value_type> ValuesIn(Iterator begin,
                                                                             Iterator end) {
    using T = typename std::iterator_traits<Iterator>::value_type;
    return ParamGenerator<T>(std::vector<T>(begin, end));
}

//! The elements of an array.
template <typename T, std::size_t N>
ParamGenerator<T> ValuesIn(const T (&array)[N]) {
    return ValuesIn(std::begin(array), std::end(array));
}

//! The elements of a container.
template <typename Container>
ParamGenerator<typename Container::value_type> ValuesIn(const Container& container) {
    return ValuesIn(container.begin(), container.end());
}

//! start, start + step, ... while below `end`.
template <typename T, typename Step>
ParamGenerator<T> Range(T start, T end, Step step) {
    std::vector<T> values;
    for (T value = start; value < end; value = static_cast<T>(value + step))
        values.push_back(value);
    return ParamGenerator<T>(std::move(values));
}

//! start, start + 1, ... while below `end`.
template <typename T>
ParamGenerator<T> Range(T start, T end) {
    return Range(start, end, 1);
}

//! false, then true.
inline ParamGenerator<bool> Bool() {
    return ParamGenerator<bool>(std::vector<bool>{false, true});
}

//! Every combination of the generators' values, as tuples.
template <typename... Generators>
detail::CombinedList<Generators...> Combine(Generators... generators) {
    return detail::CombinedList<Generators...>(std::move(generators)...);
}

namespace detail {

//! "Prefix/Suite", or "Suite" without a prefix.
std::string instance_suite_name(const char* prefix, const char* suite);

//! Ends the process with an error naming the test when a generated name is
//! empty or holds characters other than letters, digits and '_'.
void check_parameter_name(const std::string& name, const std::string& test);

//! The TEST_P patterns and instantiations of the fixture `Fixture`.
template <typename Fixture>
class ValueSuite {
  public:
    using ParamType = typename Fixture::ParamType;

    struct Pattern {
        std::string name;
        TestSite site;
        std::unique_ptr<Test> (*make)();
    };
    struct Instantiation {
        std::string suite;
        ParamGenerator<ParamType> values;
        std::function<std::string(const TestParamInfo<ParamType>&)> name_of;
    };

    static ValueSuite& instance() {
        static ValueSuite& suite = *[] {
            auto* created = new ValueSuite;
            add_deferred_registration([created] { created->register_tests(); });
            return created;
        }();
        return suite;
    }

    void add_pattern(const char* suite, Pattern pattern) {
        note_parameterised_suite(suite, false, pattern.site);
        suite_name_ = suite;
        patterns_.push_back(std::move(pattern));
    }
    void add_instantiation(Instantiation instantiation) {
        instantiations_.push_back(std::move(instantiation));
    }

  private:
    void register_tests() const {
        for (const Instantiation& instantiation : instantiations_) {
            for (const Pattern& pattern : patterns_) {
                std::size_t index = 0;
                for (const ParamType& value : instantiation.values) {
                    register_one(instantiation, pattern, value, index++);
                }
                if (index > 0)
                    note_instantiated(suite_name_);
            }
        }
    }

    void register_one(const Instantiation& instantiation, const Pattern& pattern,
                      const ParamType& value, std::size_t index) const {
        std::string suffix = instantiation.name_of
                                 ? instantiation.name_of(TestParamInfo<ParamType>(value, index))
                                 : std::to_string(index);
        std::string name = pattern.name + "/" + suffix;
        if (instantiation.name_of)
            check_parameter_name(suffix, instantiation.suite + "." + name);
        auto make = pattern.make;
        const TestSite site = pattern.site;
        add_test({instantiation.suite,
                  std::move(name),
                  {},
                  PrintToString(value),
                  site,
                  [value, make, site] {
                      SuiteHooks<Fixture>::set_up_once(site);
                      ParamSlot<ParamType>::current = &value;
                      run_test_object(make, site);
                      ParamSlot<ParamType>::current = nullptr;
                  }});
    }

    std::string suite_name_;
    std::vector<Pattern> patterns_;
    std::vector<Instantiation> instantiations_;
};

template <typename Fixture, typename TestClass>
bool add_value_pattern(const char* suite, const char* name, const TestSite& site) {
    ValueSuite<Fixture>::instance().add_pattern(suite, {name, site, []() -> std::unique_ptr<Test> {
                                                            return std::make_unique<TestClass>();
                                                        }});
    return true;
}

template <typename Fixture, typename Generator>
bool instantiate_value_suite(const char* prefix, const char* suite, const Generator& generator) {
    using ParamType = typename Fixture::ParamType;
    ValueSuite<Fixture>::instance().add_instantiation(
        {instance_suite_name(prefix, suite), ParamGenerator<ParamType>(generator), {}});
    return true;
}

template <typename Fixture, typename Generator, typename NameGenerator>
bool instantiate_value_suite(const char* prefix, const char* suite, const Generator& generator,
                             NameGenerator name_of) {
    using ParamType = typename Fixture::ParamType;
    ValueSuite<Fixture>::instance().add_instantiation(
        {instance_suite_name(prefix, suite), ParamGenerator<ParamType>(generator),
         [name_of](const TestParamInfo<ParamType>& info) { return std::string(name_of(info)); }});
    return true;
}

}  // namespace detail
}  // namespace testing

#define TEST_P(suite, name)                                                                  \
    class suite##_##name##_Test : public suite {                                             \
      private:                                                                               \
        void TestBody() override;                                                            \
    };                                                                                       \
    GTEST_QOR_UNUSED_ static const bool gtest_qor_pattern_##suite##_##name =                 \
        ::testing::detail::add_value_pattern<suite, suite##_##name##_Test>(#suite, #name,    \
                                                                           GTEST_QOR_SITE_); \
    void suite##_##name##_Test::TestBody()

// The generator, then optionally a name generator.
#define INSTANTIATE_TEST_SUITE_P(prefix, suite, ...)                                \
    GTEST_QOR_UNUSED_ static const bool gtest_qor_instantiated_##prefix##_##suite = \
        ::testing::detail::instantiate_value_suite<suite>(#prefix, #suite, __VA_ARGS__)

// A parameterised suite that may stay without tests (see note_parameterised_suite).
#define GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(suite)                     \
    GTEST_QOR_UNUSED_ static const bool gtest_qor_allow_uninstantiated_##suite = \
        ::testing::detail::allow_uninstantiated(#suite)
