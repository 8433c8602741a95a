// How a finished test body is classified.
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

}  // namespace qor
