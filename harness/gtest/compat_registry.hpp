// The tests of the compatibility layer, before they become harness tests.
#pragma once

#include <span>
#include <string>

#include "gtest/compat/test.hpp"
#include "qor/test_case.hpp"

namespace testing::detail {

//! Runs the deferred registrations (once) and returns every test, in the
//! order of registration.
std::span<const RegisteredTest> compat_tests();

//! "Suite.Name": the name the filter flag and the listing use.
std::string dotted_name(const RegisteredTest& test);

//! Whether the suite's or the test's name starts with DISABLED_.
bool is_disabled(const RegisteredTest& test);

//! The harness test: named "Suite::Name", ignored when disabled.
qor::TestCase harness_test(const RegisteredTest& test);

}  // namespace testing::detail
