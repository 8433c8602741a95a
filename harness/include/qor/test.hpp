// Defining tests in plain C++:
//
//   QOR_TEST(tile_map_round_trips) { ... }
//   QOR_TEST(needs_the_card, .ignore = "requires a physical Q760") { ... }
//   QOR_TEST(rejects_bad_tile, .should_panic = "bad tile") { ... }
//   QOR_TEST(aborts_on_overflow, .should_panic = true) { ... }
//   QOR_TEST(full_exchange, .kind = qor::TestKind::integration) { ... }
//
//   int main(int argc, char** argv) { return qor::run_registered_tests(argc, argv); }
//
// Fixture tests and objects shared by a run's tests are in fixture.hpp; one
// definition over a list of values or of types in value_test.hpp and
// type_test.hpp.
//
// A test passes by returning and fails by panicking (QOR_PANIC, a failed
// QOR_CHECK, or an exception). An escaping exception is reported at the
// test's definition as "uncaught exception of type `T`", followed by ": " and
// what() for a std::exception. A test must not end the process: exit() while
// the run is in progress ends it with status 101 and, on standard error,
// "error: test `NAME` called exit(STATUS) during the run".
//
// Attributes are designated initializers of qor::TestAttributes, so they
// combine in declaration order: `.ignore`, `.should_panic`, `.kind`.
//
// A test inside a namespace is named with its namespace path, anonymous
// namespaces left out: QOR_TEST(corners_are_numbered) in `namespace tiles`
// is the test `tiles::corners_are_numbered` in filters, --exact, listings and
// reports (the JUnit class is `tiles`). A test at global scope is named as
// written.
//
// Names must be unique within the executable. Two tests of one full name in
// different files are a programming error: run_registered_tests reports them
// on standard error and ends the process with status 101 before any test runs.
//
// What a test records about its definition:
// - source_path: the file relative to QOR_TEST_SOURCE_ROOT when the file lies
//   inside it, else the path as compiled. Linking with qor::harness defines
//   QOR_TEST_SOURCE_ROOT as the consuming build's top-level source directory.
// - span: the line of `QOR_TEST(` and the columns of the name on that line,
//   which assume the name directly follows the opening parenthesis (as the
//   repository's clang-format writes it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qor/source_location.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! `.ignore = "reason"` or `.ignore = true`: leave the test out of normal runs.
struct IgnoreAttribute {
    bool ignored = false;
    std::optional<std::string> reason;

    IgnoreAttribute() = default;
    // Implicit on purpose: these are the spellings of the attribute.
    IgnoreAttribute(bool ignore) : ignored(ignore) {}
    IgnoreAttribute(const char* why) : ignored(true), reason(why) {}
    IgnoreAttribute(std::nullptr_t) = delete;
};

//! `.should_panic = true`, `.should_panic = "text the message contains"`, or a
//! PanicExpectation: the test passes only by panicking.
struct ShouldPanicAttribute {
    PanicExpectation expectation;

    ShouldPanicAttribute() = default;
    // Implicit on purpose: these are the spellings of the attribute.
    ShouldPanicAttribute(bool should_panic)
        : expectation(should_panic ? PanicExpectation::any() : PanicExpectation::none()) {}
    ShouldPanicAttribute(const char* substring)
        : expectation(PanicExpectation::with_substring(substring)) {}
    ShouldPanicAttribute(std::nullptr_t) = delete;
    ShouldPanicAttribute(PanicExpectation panic_expectation)
        : expectation(std::move(panic_expectation)) {}
};

//! What a test definition may say about its test.
struct TestAttributes {
    IgnoreAttribute ignore;
    ShouldPanicAttribute should_panic;
    TestKind kind = TestKind::unit;
};

namespace detail {

//! Columns from the start of `QOR_TEST(` to the test's name.
inline constexpr std::uint32_t qor_test_name_offset = 9;

//! Where a QOR_TEST stands: the macro's file, line and column, the root its
//! file is recorded relative to, the namespace path it stands in
//! ("tiles::edges", empty at global scope), and how many columns after the
//! macro's own the test's name starts.
struct DefinitionSite {
    std::string_view file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::string_view source_root;
    std::string_view scope;
    std::uint32_t name_offset = qor_test_name_offset;
};

//! The namespace path of a test from `probe`, the __PRETTY_FUNCTION__ of a
//! `const char* NAMESPACE::scope_probe()` declared in the test's own namespace
//! `own_namespace`: "tiles::edges", with anonymous namespaces left out (g++
//! writes them `{anonymous}`, clang `(anonymous namespace)`).
std::string test_scope(std::string_view probe, std::string_view own_namespace);

//! `path` relative to the source tree `root` when it lies inside it (reports
//! show short paths); `path` itself otherwise, or when `root` is empty.
std::string relative_source_path(std::string_view path, std::string_view root);

//! The registered form of one QOR_TEST: named `SCOPE::NAME` in a namespace,
//! NAME at global scope; its span covers NAME.
TestCase make_test_case(std::string_view name, TestBody body, const DefinitionSite& site,
                        TestAttributes attributes);

//! Adds a test to the process-wide registry when the program starts.
struct Registration {
    Registration(std::string_view name, std::string_view own_namespace, std::string_view probe,
                 TestBody body, const SourceLocation& location, std::string_view source_root,
                 TestAttributes attributes);
    //! The same for a macro whose test name stands `name_offset` columns after its start.
    Registration(std::string_view name, std::uint32_t name_offset, std::string_view own_namespace,
                 std::string_view probe, TestBody body, const SourceLocation& location,
                 std::string_view source_root, TestAttributes attributes);
};

}  // namespace detail

//! Adds a test made by code rather than by QOR_TEST (one value of a table, one
//! type of a list, a test of another front end) to the tests
//! run_registered_tests runs. Call it before run_registered_tests, usually
//! during static initialisation; the name must be unique like any other.
void register_test(TestCase test);

//! Runs `action` on the main thread once per run, after the run has been
//! checked and before its first test starts (listings and the help screen
//! run none). Actions run in order of registration. A panic in one ends the
//! process with status 101 before any test runs. A supervised run runs them
//! in each process that runs tests.
void at_run_start(std::function<void()> action);

//! Runs `action` on the main thread once the run's last test has ended and
//! its report is written, in reverse order of registration; an action may be
//! registered while the run is in progress (by a test, on any thread). A
//! panic in one gives the run status 101.
void at_run_end(std::function<void()> action);

//! Every test registered so far, in ascending byte order of their names.
std::span<const TestCase> registered_tests();

//! Starts the process as the harness expects and runs the registered tests.
//! Ends the process with status 101 when two tests share a name.
int run_registered_tests(int argc, char** argv);

}  // namespace qor

#ifdef QOR_TEST_SOURCE_ROOT
#define QOR_DETAIL_SOURCE_ROOT QOR_TEST_SOURCE_ROOT
#else
#define QOR_DETAIL_SOURCE_ROOT ""
#endif

// A test is defined in a namespace of its own, `qor_test_NAME`, inside the
// scope where QOR_TEST stands: its body function (`body`) and registration
// hide no name of that scope, so `QOR_TEST(Counter)` next to `class Counter`
// leaves the class usable, also inside the body; backtraces show the body as
// `SCOPE::qor_test_NAME::body()`. `scope_probe` names that namespace through
// __PRETTY_FUNCTION__, from which the registration takes the test's
// namespace path.
//
// Attributes leave the others at their defaults on purpose, which g++'s
// -Wmissing-field-initializers (part of -Wextra) would report in every
// project that uses them.
// clang-format off
#define QOR_TEST(name, ...)                                                      \
    namespace qor_test_##name {                                                  \
    static void body();                                                          \
    static const char* scope_probe() { return __PRETTY_FUNCTION__; }             \
    _Pragma("GCC diagnostic push")                                               \
    _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")           \
    static const ::qor::detail::Registration registration{                       \
        #name, "qor_test_" #name, scope_probe(), &body,                          \
        ::qor::SourceLocation::current(), QOR_DETAIL_SOURCE_ROOT,                \
        ::qor::TestAttributes{__VA_ARGS__}};                                     \
    _Pragma("GCC diagnostic pop")                                                \
    }                                                                            \
    void qor_test_##name::body()
// clang-format on
