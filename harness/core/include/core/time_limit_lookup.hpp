// The time limits of each test kind, and whether a duration has reached them.
#pragma once

#include <chrono>

#include "core/run_config.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! The limits of `kind`; kind `other` has fixed limits of 60 s and 120 s.
TimeLimits limits_for(const TimingPolicy& policy, TestKind kind);

//! Whether `duration` has reached the warn limit of the test's kind.
bool is_warn(const TimingPolicy& policy, const TestMeta& meta, std::chrono::nanoseconds duration);

//! Whether `duration` has reached the critical limit of the test's kind.
bool is_critical(const TimingPolicy& policy, const TestMeta& meta,
                 std::chrono::nanoseconds duration);

}  // namespace qor
