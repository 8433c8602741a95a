// Durations as the reports print them.
#pragma once

#include <chrono>
#include <string>

namespace qor {

//! The duration in seconds with exactly `digits` decimals, correctly rounded,
//! followed by "s": 12.4 ms with 3 digits is "0.012s", 75.5 s with 2 is "75.50s".
std::string fixed_seconds_text(std::chrono::nanoseconds duration, int digits);

//! The duration in seconds in the shortest decimal form that reads back as the
//! same double, never with an exponent or trailing zeros: "0", "2", "0.0012".
std::string seconds_text(std::chrono::nanoseconds duration);

}  // namespace qor
