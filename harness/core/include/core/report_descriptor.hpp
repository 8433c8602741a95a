// The descriptor the run's report is written to: a copy of standard output
// taken when the process starts, so that a test that points descriptor 1
// elsewhere (dup2, or close and open) does not take the report with it.
#pragma once

#include "core/io_error.hpp"

namespace qor {

//! Takes a close-on-exec duplicate of descriptor 1 as the report's
//! descriptor. Called once by the main thread at process start, before any
//! test runs; the error of the duplication when it fails.
IoStatus take_report_descriptor();

//! The descriptor taken by `take_report_descriptor`; 1 before it was taken.
int report_descriptor();

}  // namespace qor
