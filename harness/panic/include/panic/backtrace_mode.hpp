// How much of the stack a panic report shows, chosen once per process from
// the QOR_BACKTRACE environment variable when the first report is written.
#pragma once

#include <optional>

namespace qor {

// `short` is a keyword, hence the trailing underscore.
enum class BacktraceMode { off, short_, full };

//! The mode a value of QOR_BACKTRACE asks for: absent (null) or "0" is off,
//! "full" is full, anything else (the empty value too) is short.
BacktraceMode parse_backtrace_mode(const char* value);

//! The process's mode: read from the environment on the first call, the same ever after.
//! Only reports call it, so a test that sets the variable before the first report is heard.
BacktraceMode backtrace_mode();

//! The process's mode once a report has chosen it; safe in a signal handler.
std::optional<BacktraceMode> backtrace_mode_chosen();

//! What the environment asks for now, leaving the process's mode unchosen: for
//! work done ahead of any report, such as loading the debugging information.
BacktraceMode backtrace_mode_asked_now();

}  // namespace qor
