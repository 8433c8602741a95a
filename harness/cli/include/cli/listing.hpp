// Lists the selected tests through a report writer's discovery operations.
#pragma once

#include <span>

#include "core/io_error.hpp"
#include "core/report_writer.hpp"
#include "core/run_config.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! Writes one discovery event per selected test (table order) to `writer`,
//! and one line per test to the log file when the configuration names one.
IoStatus list_tests(const RunConfig& config, std::span<const TestCase> tests, ReportWriter& writer);

}  // namespace qor
