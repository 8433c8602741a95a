// Running a suite's tests: selection and order, the run loop, and the console
// driver reporting it.
#pragma once

#include <chrono>
#include <span>
#include <vector>

#include "core/io_error.hpp"
#include "core/run_config.hpp"
#include "qor/test_case.hpp"
#include "run/run_loop.hpp"

namespace qor {

//! The tests of a run in selection order with their ids: `tests` selected by
//! `config`, only the share of `config.shard` when there is one.
std::vector<QueuedTest> queued_tests(const RunConfig& config, std::span<const TestCase> tests);

//! Sends FilteredOut (of `table_size` entries) and Filtered, then orders
//! `queue` in place (shuffled when the run shuffles). Returns the first error
//! of `on_event` at once.
IoStatus announce_and_order_tests(const RunConfig& config, std::size_t table_size,
                                  std::vector<QueuedTest>& queue, const RunEventHandler& on_event);

//! Sends FilteredOut (of `table_size` entries) and Filtered, orders `queue`
//! (shuffled when the run shuffles), then hands it to the run loop in that
//! order. Returns the first error of `on_event` at once.
IoStatus run_queued_tests(const RunConfig& config, std::size_t table_size,
                          std::vector<QueuedTest> queue, const RunEventHandler& on_event,
                          std::chrono::nanoseconds warning_period = long_running_warning_period);

//! `run_queued_tests` with the `queued_tests` of `tests`.
IoStatus run_selected_tests(const RunConfig& config, std::span<const TestCase> tests,
                            const RunEventHandler& on_event,
                            std::chrono::nanoseconds warning_period = long_running_warning_period);

//! Opens the report output and the log file, then runs the selected tests
//! (in supervised child processes when the environment asks for it),
//! reporting each event in the configured format; returns whether the run
//! passed. When `config.thread_count` is not decided yet, the processors
//! decide it, asked only when the count can change what the run does.
IoResult<bool> run_tests(const RunConfig& config, std::span<const TestCase> tests);

}  // namespace qor
