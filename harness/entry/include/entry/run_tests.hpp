// The console driver: runs the tests and reports them in the chosen format.
#pragma once

#include <memory>
#include <span>

#include "core/io_error.hpp"
#include "core/report_writer.hpp"
#include "core/run_config.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! The writer that lists tests in the configured format (pretty for pretty
//! and junit, terse for terse, JSON events for json), writing to standard output.
std::unique_ptr<ReportWriter> create_listing_writer(const RunConfig& config);

//! Runs the selected tests, reporting each event; returns whether the run passed.
IoResult<bool> run_console(const RunConfig& config, std::span<const TestCase> tests);

//! Ends a run: returns on a passing run, otherwise exits with status 101
//! (after writing the error line for an I/O error).
void finish_run(const IoResult<bool>& result);

}  // namespace qor
