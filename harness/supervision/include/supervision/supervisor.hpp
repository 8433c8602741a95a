// The parent side of a supervised run: the tests run in child processes of
// this executable, and a test that ends its process or hangs costs that test
// alone.
//
// The parent starts a child with its own arguments and environment plus the
// supervision channel, hands it the tests to run in order, and passes the
// events the child sends back on to the report. When the child ends before
// it has run them all, the test that was running is reported failed with how
// the process ended (and the output it had captured, when a panic ended the
// process), and a new child runs the tests not yet run. Tests that were
// running beside it are run again, one at a time, so that each is reported
// once, with its own outcome, and the one that ends the process is found.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "core/io_error.hpp"
#include "core/run_config.hpp"
#include "qor/test_case.hpp"
#include "run/run_loop.hpp"

namespace qor {

//! Runs `queue`, in its order, in supervised child processes on
//! `config.thread_count` threads, sending each test's Wait, Timeout and
//! Result (and Flush) to `on_event`, as the run loop does. `table` is the
//! whole test table; `queue`'s tests are among it, by name. A test running
//! longer than `time_limit` fails. Returns the first error of `on_event`, or
//! of starting a child, at once.
IoStatus run_supervised(const RunConfig& config, std::span<const TestCase> table,
                        std::span<const QueuedTest> queue, const RunEventHandler& on_event,
                        std::optional<std::chrono::seconds> time_limit);

}  // namespace qor
