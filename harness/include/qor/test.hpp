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
// Names must be unique within the executable. Two tests of one name in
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

//! Where a QOR_TEST stands: the macro's file, line and column, and the root
//! its file is recorded relative to.
struct DefinitionSite {
    std::string_view file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::string_view source_root;
};

//! The registered form of one QOR_TEST.
TestCase make_test_case(std::string_view name, TestBody body, const DefinitionSite& site,
                        TestAttributes attributes);

//! Adds a test to the process-wide registry when the program starts.
struct Registration {
    Registration(std::string_view name, TestBody body, const SourceLocation& location,
                 std::string_view source_root, TestAttributes attributes);
};

}  // namespace detail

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

// Attributes leave the others at their defaults on purpose, which g++'s
// -Wmissing-field-initializers (part of -Wextra) would report in every
// project that uses them.
// clang-format off
#define QOR_TEST(name, ...)                                                     \
    static void name();                                                         \
    _Pragma("GCC diagnostic push")                                              \
    _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")          \
    static const ::qor::detail::Registration qor_registration_##name{           \
        #name, &name, ::qor::SourceLocation::current(), QOR_DETAIL_SOURCE_ROOT, \
        ::qor::TestAttributes{__VA_ARGS__}};                                    \
    _Pragma("GCC diagnostic pop")                                               \
    static void name()
// clang-format on
