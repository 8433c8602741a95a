#include "core/report_descriptor.hpp"

#include <fcntl.h>

#include <atomic>
#include <cerrno>

namespace qor {
namespace {

// Process-wide because it belongs to the process, not to a run: taken before
// the run's configuration exists and read wherever a report output is opened.
// Written once by the main thread before any test thread starts.
std::atomic<int> taken_descriptor{1};

}  // namespace

IoStatus take_report_descriptor() {
    const int copy = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (copy < 0)
        return IoError::last_os_error();
    taken_descriptor.store(copy);
    return {};
}

int report_descriptor() {
    return taken_descriptor.load();
}

}  // namespace qor
