// The stack backtrace of a panic report, in short or full layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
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

//! Collects what is written, for a report that goes somewhere in one piece.
class TextDestination final : public ReportDestination {
  public:
    IoStatus write(std::string_view bytes) override {
        text.append(bytes);
        return {};
    }
    std::string text;
};

//! Writes "stack backtrace:" and the calling thread's stack, innermost frame
//! first. `short_` shows at most 101 frames, only those between the panic
//! machinery and the test body (see backtrace_markers.hpp), with paths
//! relative to the working directory and a closing note; `full` shows every
//! frame with its address. `off` writes nothing. Stops at the first write error.
IoStatus write_backtrace(ReportDestination& destination, BacktraceMode mode);

//! One frame of a stack walk, as the unwinder gives it.
struct BacktraceFrame {
    std::uintptr_t ip = 0;
    //! Whether `ip` is the interrupted instruction itself, not a return address.
    bool ip_before_instruction = false;
};

//! Walks the calling thread's stack into `frames` (as many as fit) and returns
//! how many it filled: from the frame a signal interrupted outwards when a
//! signal handler calls it, otherwise from the caller's frame. Allocates
//! nothing, so a fatal-signal handler may call it once the unwinder has
//! been readied by an earlier walk (prepare_backtrace_in_handler).
std::size_t collect_frames_for_handler(std::span<BacktraceFrame> frames);

//! Walks the stack once and loads the debugging information, so that later
//! walks (collect_frames_for_handler) need neither the heap nor a lock.
void prepare_backtrace_in_handler();

//! Writes "stack backtrace:" and `frames` in the layout of write_backtrace.
//! The short layout starts with the first frame (the collected frames hold
//! none of the panic machinery) and leaves out the harness's frames outside
//! the test body. `off` writes nothing.
IoStatus write_collected_backtrace(ReportDestination& destination, BacktraceMode mode,
                                   std::span<const BacktraceFrame> frames);

}  // namespace qor
