#include "entry/report_output_owner.hpp"

#include <atomic>

#include "qor/report_output.hpp"

namespace qor {
namespace {

// Process-wide because the test bodies that ask run on threads of the run
// loop and are handed nothing of the run's configuration. Written once by the
// main thread before any test starts.
std::atomic<bool> document_on_standard_output{false};

}  // namespace

void record_report_format(ReportFormat format) {
    document_on_standard_output.store(format == ReportFormat::json ||
                                      format == ReportFormat::junit);
}

bool report_owns_standard_output() {
    return document_on_standard_output.load();
}

}  // namespace qor
