// The panic report: the text every panic writes before it unwinds, and the
// process-wide routine that writes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/outcome.hpp"
#include "qor/source_location.hpp"

namespace qor {

//! Where a panic was raised.
struct PanicLocation {
    std::string_view file;  //!< points at static storage
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

//! The place that `location` names.
inline PanicLocation to_panic_location(const SourceLocation& location) {
    return {location.file_name(), location.line(), location.column()};
}

//! What the report routine receives for one panic.
struct PanicRecord {
    PanicLocation location;
    const FailurePayload& payload;
    //! False when the panic ends the process instead of unwinding.
    bool can_unwind = true;
    //! True for the clean-up panic only: no backtrace and no note.
    bool no_backtrace = false;
};

//! The message a report shows for a payload that is not text.
inline constexpr std::string_view non_text_payload_message = "<non-text panic payload>";

//! The standard report: "\nthread '{name}' ({tid}) panicked at
//! {file}:{line}:{column}:\n{message}\n", then a backtrace or (once per process) a note telling how
//! to get one. It goes into the calling thread's capture buffer when one is installed, otherwise to
//! standard error. Whole reports never interleave. Write errors are ignored.
void report_panic(const PanicRecord& record);

using PanicReportRoutine = std::function<void(const PanicRecord&)>;

//! Calls the installed report routine (the standard one unless replaced).
void call_report_routine(const PanicRecord& record);

//! Installs `routine` for every later panic (null: the standard one); returns the one replaced.
std::shared_ptr<const PanicReportRoutine> install_report_routine(
    std::shared_ptr<const PanicReportRoutine> routine);

//! For a panic that was reported as one that unwinds but could not unwind
//! after all (std::terminate stopped it at a function that lets no exception
//! pass, such as a destructor): locks standard output and error for good,
//! sets the calling thread's test context aside, and writes the captured bytes to
//! standard output without the panic's report, which it writes to standard
//! error. Without a capture the report is on standard error already. Called
//! just before the process aborts; write errors are ignored.
void move_captured_report_to_standard_error();

//! Locks standard output and error for good, removes the calling thread's
//! test context and writes what its capture holds to standard output. Called
//! just before the process aborts; write errors are ignored.
void flush_captured_output_for_good();

//! While alive, a panic that ends the process (one that cannot unwind) first
//! locks standard output and error for good, flushes the panicking thread's
//! captured output to standard output, and sets the test context aside, so that the
//! user sees what the test printed and then the report on standard error.
//! Installed around a run that captures output.
class CaptureFlushOnAbort {
  public:
    CaptureFlushOnAbort();
    ~CaptureFlushOnAbort();
    CaptureFlushOnAbort(const CaptureFlushOnAbort&) = delete;
    CaptureFlushOnAbort& operator=(const CaptureFlushOnAbort&) = delete;

  private:
    std::shared_ptr<const PanicReportRoutine> wrapped_;
};

}  // namespace qor
