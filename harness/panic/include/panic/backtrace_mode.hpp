// How much of the stack a panic report shows, chosen once per process from
// the QOR_BACKTRACE environment variable.
#pragma once

namespace qor {

// `short` is a keyword, hence the trailing underscore.
enum class BacktraceMode { off, short_, full };

//! The mode a value of QOR_BACKTRACE asks for: absent (null) or "0" is off,
//! "full" is full, anything else (the empty value too) is short.
BacktraceMode parse_backtrace_mode(const char* value);

//! The process's mode: read from the environment on the first call, the same ever after.
BacktraceMode backtrace_mode();

}  // namespace qor
