// How a finished test body is classified, and the time limits per test kind.
#pragma once

#include <chrono>
#include <optional>

#include "core/outcome.hpp"
#include "core/run_config.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! The outcome of a body that has ended: from its panic expectation, what it
//! left behind (nothing when it returned normally) and, when the run enforces
//! time limits, how long it ran.
Outcome classify_outcome(const TestMeta& meta, const std::optional<FailurePayload>& payload,
                         const std::optional<TimingPolicy>& policy,
                         std::optional<std::chrono::nanoseconds> duration);

//! Nothing for status 0; otherwise the owned-text payload that explains the failing status.
std::optional<FailurePayload> check_status_value(int status);

//! The limits of `kind`; kind `other` has fixed limits of 60 s and 120 s.
TimeLimits limits_for(const TimingPolicy& policy, TestKind kind);

//! Whether `duration` has reached the warn limit of the test's kind.
bool is_warn(const TimingPolicy& policy, const TestMeta& meta, std::chrono::nanoseconds duration);

//! Whether `duration` has reached the critical limit of the test's kind.
bool is_critical(const TimingPolicy& policy, const TestMeta& meta,
                 std::chrono::nanoseconds duration);

}  // namespace qor
