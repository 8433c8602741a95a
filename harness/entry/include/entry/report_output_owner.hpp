// Recording, for report_owns_standard_output(), whether the run's report
// format is a document on standard output.
#pragma once

#include "core/run_config.hpp"

namespace qor {

//! Records whether `format` writes a machine-readable document to standard output.
void record_report_format(ReportFormat format);

}  // namespace qor
