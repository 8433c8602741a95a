// The hardware suite's own environment settings: where the card's lock file
// is, and how long a runner may run.
//
//   QOR_CARD_LOCK       path of the lock file that gives one runner at a time
//                       the card; default /run/lock/qor-q760.lock, or
//                       /tmp/qor-q760.lock where /run/lock does not exist
//   QOR_RUNNER_TIMEOUT  whole seconds a runner may run; unset: no limit
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qor_runtime {

//! The name of the lock-file setting.
inline constexpr std::string_view card_lock_variable = "QOR_CARD_LOCK";
//! The name of the runner time-limit setting.
inline constexpr std::string_view runner_timeout_variable = "QOR_RUNNER_TIMEOUT";

//! The card's lock file: QOR_CARD_LOCK when set (whatever its text), else the default above.
std::string card_lock_path();

//! A time limit as QOR_RUNNER_TIMEOUT writes it: decimal digits only, at
//! least 1 second; nothing for any other text (signs, blanks, fractions,
//! units, an empty text, zero, or a value too large to hold).
std::optional<std::chrono::seconds> parse_whole_seconds(std::string_view text);

//! QOR_RUNNER_TIMEOUT: nothing when unset; panics, naming the variable and
//! quoting its text, when it is set to something `parse_whole_seconds` rejects.
std::optional<std::chrono::seconds> runner_time_limit();

}  // namespace qor_runtime
