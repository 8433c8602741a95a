// Defining tests in plain C++:
//
//   QOR_TEST(tile_map_round_trips) { ... }
//   QOR_TEST(needs_the_card, .ignore = "requires a physical Q760") { ... }
//   QOR_TEST(rejects_bad_tile, .should_panic = qor::PanicExpectation::with_substring("bad tile")) { ... }
//   QOR_TEST(full_exchange, .kind = qor::TestKind::integration) { ... }
//
//   int main(int argc, char** argv) { return qor::run_registered_tests(argc, argv); }
//
// A test passes by returning and fails by panicking (QOR_PANIC, or an exception).
#pragma once

#include <optional>
#include <source_location>
#include <span>
#include <string>

#include "qor/test_case.hpp"

namespace qor {

//! What a test definition may say about its test.
struct TestAttributes {
    //! Leave the test out of normal runs, with this reason.
    std::optional<std::string> ignore;
    //! Pass only by panicking (optionally with a message containing a text).
    PanicExpectation should_panic;
    TestKind kind = TestKind::unit;
};

namespace detail {

//! Adds a test to the process-wide registry when the program starts.
struct Registration {
    Registration(const char* name, TestBody body, const std::source_location& location,
                 TestAttributes attributes);
};

}  // namespace detail

//! Every test registered so far, in ascending byte order of their names.
std::span<const TestCase> registered_tests();

//! Starts the process as the harness expects and runs the registered tests.
int run_registered_tests(int argc, char** argv);

}  // namespace qor

#define QOR_TEST(name, ...)                                                                  \
    static void name();                                                                      \
    static const ::qor::detail::Registration qor_registration_##name{                        \
        #name, &name, std::source_location::current(), ::qor::TestAttributes{__VA_ARGS__}}; \
    static void name()
