// Warn and critical time limits per test kind, read from the environment when
// the run reports test times.
#pragma once

#include <optional>
#include <string_view>

#include "core/run_config.hpp"

namespace qor {

//! Environment settings that override the default limits, as "WARN_MS,CRITICAL_MS".
inline constexpr std::string_view unit_time_variable = "QOR_TEST_TIME_UNIT";
inline constexpr std::string_view integration_time_variable = "QOR_TEST_TIME_INTEGRATION";
inline constexpr std::string_view doc_time_variable = "QOR_TEST_TIME_DOCTEST";

//! The limits named by the setting `name`, or nothing when it is absent or not
//! valid UTF-8. Panics when the value is malformed or its warn time exceeds its
//! critical time.
std::optional<TimeLimits> limits_from_environment(std::string_view name);

//! The limits given by `value`, the text of the setting `name`; panics like
//! `limits_from_environment`.
TimeLimits limits_from_text(std::string_view name, std::string_view value);

//! The policy of a run that reports times: each kind's limits from its setting
//! (read in the order unit, integration, documentation) or its defaults.
TimingPolicy timing_policy_from_environment(bool enforce);

}  // namespace qor
