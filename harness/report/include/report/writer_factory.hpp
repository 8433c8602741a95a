// Which report writer serves which report format.
#pragma once

#include <memory>

#include "core/console_output.hpp"
#include "core/report_writer.hpp"
#include "core/run_config.hpp"

namespace qor {

//! The writer of `config.report_format`, writing to `output`. The readable
//! formats take the colour decision and whether tests run in parallel; the
//! pretty one also the time limits when durations are reported.
std::unique_ptr<ReportWriter> create_writer(const RunConfig& config,
                                            std::unique_ptr<ConsoleOutput> output, bool use_colour,
                                            bool multi_threaded);

//! The writer that lists tests in the configured format (pretty for pretty
//! and junit, terse for terse, JSON events for json), writing to standard output.
std::unique_ptr<ReportWriter> create_listing_writer(const RunConfig& config);

}  // namespace qor
