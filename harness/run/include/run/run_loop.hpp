// Runs the selected tests, each on a thread of its own, and reports progress as events.
#pragma once

#include <chrono>
#include <functional>
#include <span>

#include "core/io_error.hpp"
#include "core/run_config.hpp"
#include "core/run_event.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! The console driver's handler; called on the main thread, one event at a time.
using RunEventHandler = std::function<IoStatus(RunEvent)>;

//! How long a test runs before a Timeout warning is sent (parallel runs only).
inline constexpr std::chrono::nanoseconds long_running_warning_period = std::chrono::seconds(60);

//! Selects, orders and runs the tests, sending FilteredOut, Filtered, then
//! Wait/Timeout/Result per test. Returns the first error of `on_event` at once.
IoStatus run_loop(const RunConfig& config, std::span<const TestCase> tests,
                  const RunEventHandler& on_event);

namespace detail {

//! `run_loop` with another warning period, so that tests of the warning need not wait a minute.
IoStatus run_loop(const RunConfig& config, std::span<const TestCase> tests,
                  const RunEventHandler& on_event, std::chrono::nanoseconds warning_period);

}  // namespace detail
}  // namespace qor
