// Runs the tests it is handed, each on a thread of its own, and reports progress as events.
#pragma once

#include <chrono>
#include <functional>
#include <span>

#include "core/io_error.hpp"
#include "core/run_config.hpp"
#include "core/run_event.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! The run reporter's handler; called on the main thread, one event at a time.
using RunEventHandler = std::function<IoStatus(RunEvent)>;

//! A test handed to the run loop, with its identifier: its position in the
//! selection before any shuffling.
struct QueuedTest : TestCase {
    std::size_t test_id = 0;
};

//! Runs `queue` in its order, on `config.thread_count` threads (1 when
//! unset), sending Wait/Timeout/Result per test; a test running longer than
//! `warning_period` in a parallel run gets a Timeout. Returns the first error
//! of `on_event` at once.
IoStatus run_loop(const RunConfig& config, std::span<const QueuedTest> queue,
                  const RunEventHandler& on_event,
                  std::chrono::nanoseconds warning_period = long_running_warning_period);

}  // namespace qor
