// The test listing of --gtest_list_tests, in the format that tools written
// for this API parse.
#pragma once

#include <span>
#include <string>

#include "gtest/compat/test.hpp"

namespace testing::detail {

//! Each suite (suites named ...DeathTest first, then in order of first test) as "Suite." (with "  #
//! TypeParam = T" for a typed suite), then its tests as "  Name" (with "  # GetParam() = V" for a
//! value-parameterised test), one line each.
std::string compat_listing(std::span<const RegisteredTest* const> tests);

}  // namespace testing::detail
