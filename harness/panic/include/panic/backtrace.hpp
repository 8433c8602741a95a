// The stack backtrace of a panic report, in short or full layout.
#pragma once

#include <string_view>

#include "core/io_error.hpp"
#include "panic/backtrace_mode.hpp"

namespace qor {

//! Where a panic report's text goes: the panicking thread's capture buffer or standard error.
class ReportDestination {
  public:
    virtual IoStatus write(std::string_view bytes) = 0;

  protected:
    ~ReportDestination() = default;
};

//! Writes "stack backtrace:" and the calling thread's stack, innermost frame
//! first. `short_` shows at most 101 frames, only those between the panic
//! machinery and the test body (see backtrace_markers.hpp), with paths
//! relative to the working directory and a closing note; `full` shows every
//! frame with its address. `off` writes nothing. Stops at the first write error.
IoStatus write_backtrace(ReportDestination& destination, BacktraceMode mode);

}  // namespace qor
