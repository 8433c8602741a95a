/*
 * Collects the tests of the compatibility layer and converts them into harness tests. Registration
 * calls fill one process-wide registry, either with finished tests or with actions to run later.
 * The first call of compat_tests runs those actions, then adds a failing test for each
 * parameterised suite that was neither instantiated nor allowed to go without. After that the list
 * must stay unchanged, because harness tests refer to its elements. The remaining functions build
 * and check the names that tests, suites and types are shown under.
 */
#include "compat_registry.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "gtest/compat/param.hpp"
#include "gtest/compat/typed.hpp"
#include "qor/check.hpp"
#include "qor/test.hpp"
#include "run_facts.hpp"

namespace testing::detail {
namespace {

// Global like the harness's own test registry: tests register during static
// initialisation, from any translation unit, before main runs.
struct ParameterisedSuite {
    std::string name;
    bool typed = false;
    TestSite site;
};

struct CompatRegistry {
    std::vector<RegisteredTest> tests;
    std::vector<std::function<void()>> deferred;
    std::once_flag deferred_done;
    std::vector<ParameterisedSuite> parameterised;
    std::set<std::string> instantiated;
    std::set<std::string> allowed_uninstantiated;
};

// The function-local static is built on first use, so a registration from any translation unit
// finds it ready, whatever the order of static initialisation.
CompatRegistry& registry() {
    static CompatRegistry instance;
    return instance;
}

constexpr std::string_view disabled_prefix = "DISABLED_";

// The last '/'-separated part of a suite name ("Prefix/Suite" -> "Suite").
std::string_view last_part(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

void add_test(RegisteredTest test) {
    registry().tests.push_back(std::move(test));
}

void add_deferred_registration(std::function<void()> action) {
    registry().deferred.push_back(std::move(action));
}

// A suite is recorded once for each name and kind, and the first site noted is the one kept. The
// result is true for a known suite as well, so it does not tell whether the suite was new.
bool note_parameterised_suite(const char* suite, bool typed, const TestSite& site) {
    std::vector<ParameterisedSuite>& suites = registry().parameterised;
    const bool known = std::any_of(suites.begin(), suites.end(), [&](const ParameterisedSuite& s) {
        return s.name == suite && s.typed == typed;
    });
    if (!known)
        suites.push_back({suite, typed, site});
    return true;
}

void note_instantiated(const std::string& suite) {
    registry().instantiated.insert(suite);
}

bool allow_uninstantiated(const char* suite) {
    registry().allowed_uninstantiated.insert(suite);
    return true;
}

namespace {

// Makes a test whose body does nothing but record a failed check at the suite's site. A
// value-parameterised suite `Foo` yields
// `GoogleTestVerification.UninstantiatedParameterizedTestSuite<Foo>`.
RegisteredTest uninstantiated_suite_test(const ParameterisedSuite& suite) {
    const std::string text =
        suite.typed
            ? "the type-parameterised suite `" + suite.name +
                  "` is registered with REGISTER_TYPED_TEST_SUITE_P, but no "
                  "INSTANTIATE_TYPED_TEST_SUITE_P gives it types, so none of its tests runs"
            : "the value-parameterised suite `" + suite.name +
                  "` has TEST_P tests, but no INSTANTIATE_TEST_SUITE_P gives it values, so none "
                  "of them runs";
    const std::string allowed = "\nGTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(" + suite.name +
                                "); where the suite is defined accepts that";
    // Copied so that the body, which runs long after this call, does not depend on the `suite`
    // reference.
    const qor::SourceLocation where = suite.site.location;
    return {"GoogleTestVerification",
            (suite.typed ? "UninstantiatedTypeParameterizedTestSuite<"
                         : "UninstantiatedParameterizedTestSuite<") +
                suite.name + ">",
            {},
            {},
            suite.site,
            [text = text + allowed, where] { qor::detail::record_failed_check(text, where); }};
}

}  // namespace

std::span<const RegisteredTest> compat_tests() {
    CompatRegistry& all = registry();
    std::call_once(all.deferred_done, [&] {
        // An action may add tests and note instantiations, but must not add another deferred
        // action, which could reallocate the vector under this loop, nor call compat_tests, which
        // would enter the same call_once again.
        for (const std::function<void()>& action : all.deferred)
            action();
        // This comes after the deferred actions, so that instantiations they note are counted.
        // Value-parameterised suites are reported before type-parameterised ones.
        for (const bool typed : {false, true}) {
            for (const ParameterisedSuite& suite : all.parameterised) {
                if (suite.typed == typed && !all.instantiated.contains(suite.name) &&
                    !all.allowed_uninstantiated.contains(suite.name))
                    all.tests.push_back(uninstantiated_suite_test(suite));
            }
        }
    });
    // The span points into the vector, so a later add_test could reallocate it and leave the span,
    // and the bodies made by harness_test, dangling.
    return all.tests;
}

std::string dotted_name(const RegisteredTest& test) {
    return test.suite + "." + test.name;
}

// The two suite checks cover both halves of an instantiated name: the first finds
// `DISABLED_Prefix/Suite`, the second `Prefix/DISABLED_Suite`.
bool is_disabled(const RegisteredTest& test) {
    return test.suite.starts_with(disabled_prefix) ||
           last_part(test.suite).starts_with(disabled_prefix) ||
           test.name.starts_with(disabled_prefix);
}

qor::TestCase harness_test(const RegisteredTest& test) {
    qor::TestMeta meta;
    meta.name = test.suite + "::" + test.name;
    meta.ignored = is_disabled(test);
    if (meta.ignored)
        meta.ignore_message = "disabled";
    meta.source_path =
        qor::detail::relative_source_path(test.site.location.file_name(), test.site.source_root);
    meta.start_line = test.site.location.line();
    meta.start_col = test.site.location.column();
    // Only a single position is known, so the range ends where it starts.
    meta.end_line = meta.start_line;
    meta.end_col = meta.start_col;
    // The registry's tests stay where they are once read, so the body may
    // keep the test it names.
    return {std::move(meta), [&test] {
                const CurrentTestInfoScope current(test);
                test.body();
            }};
}

std::string instance_suite_name(const char* prefix, const char* suite) {
    if (*prefix == '\0')
        return suite;
    return std::string(prefix) + "/" + suite;
}

// Returns only for a valid name and otherwise ends the whole process with status 101. `small_2`
// passes; `a-b` and the empty name do not.
void check_parameter_name(const std::string& name, const std::string& test) {
    bool valid = !name.empty();
    for (const char c : name)
        valid = valid && (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_');
    if (valid)
        return;
    std::fprintf(stderr,
                 "error: the name generator made `%s` for the test `%s`; a parameter's name must "
                 "be made of letters, digits and '_', and not be empty\n",
                 name.c_str(), test.c_str());
    std::exit(101);
}

std::string type_name(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free. On failure
    // it returns null, and the mangled name is used instead.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? std::string(demangled.get()) : type.name();
    // The library's versioning namespace tells a reader nothing.
    constexpr std::string_view versioning = "__cxx11::";
    // Each round removes one occurrence: `std::__cxx11::basic_string` becomes `std::basic_string`.
    for (std::size_t at = name.find(versioning); at != std::string::npos;
         at = name.find(versioning))
        name.erase(at, versioning.size());
    return name;
}

// Splits a comma-separated list and drops all white space, so `A, B` gives `A` and `B`. The last
// name is stored at the terminator, which means an empty list still gives one empty name.
std::vector<std::string> registered_test_names(const char* names) {
    std::vector<std::string> split;
    std::string current;
    for (const char* c = names;; ++c) {
        if (*c == ',' || *c == '\0') {
            split.push_back(current);
            current.clear();
            if (*c == '\0')
                break;
        } else if (std::isspace(static_cast<unsigned char>(*c)) == 0) {
            current += *c;
        }
    }
    return split;
}

}  // namespace testing::detail
