// Warn and critical time limits per test kind, read from the environment when
// the run reports test times.
#pragma once

#include <optional>
#include <string_view>

#include "core/run_config.hpp"
#include "core/settings.hpp"

namespace qor {

//! The limits that `setting` ("WARN_MS,CRITICAL_MS") gives, or nothing when it
//! is absent or not valid UTF-8. Panics when the value is malformed or its warn
//! time exceeds its critical time.
std::optional<TimeLimits> limits_from_environment(const Setting<std::string>& setting);

//! The limits given by `value`, the text of the setting `name`; panics like
//! `limits_from_environment`.
TimeLimits limits_from_text(std::string_view name, std::string_view value);

//! The policy of a run that reports times: each kind's limits from its setting
//! (read in the order unit, integration, documentation) or its defaults.
TimingPolicy timing_policy_from_environment(bool enforce);

}  // namespace qor
