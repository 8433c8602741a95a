// Running a suite's tests: selection and order, the run loop, and the console
// driver reporting it.
#pragma once

#include <chrono>
#include <span>

#include "core/io_error.hpp"
#include "core/run_config.hpp"
#include "qor/test_case.hpp"
#include "run/run_loop.hpp"

namespace qor {

//! Selects `tests` by `config`, keeps the share of `config.shard` when there
//! is one, orders them, sends FilteredOut and Filtered,
//! then hands the tests to the run loop in that order. Returns the first error
//! of `on_event` at once.
IoStatus run_selected_tests(const RunConfig& config, std::span<const TestCase> tests,
                            const RunEventHandler& on_event,
                            std::chrono::nanoseconds warning_period = long_running_warning_period);

//! Opens the report output and the log file, then runs the selected tests,
//! reporting each event in the configured format; returns whether the run
//! passed. `config.thread_count` is decided already.
IoResult<bool> run_tests(const RunConfig& config, std::span<const TestCase> tests);

}  // namespace qor
