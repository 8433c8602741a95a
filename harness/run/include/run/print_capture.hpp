// The print routines' route: the calling thread's capture, else the descriptor.
#pragma once

#include <string_view>

#include "core/io_error.hpp"
#include "qor/print.hpp"

namespace qor {

//! Appends `text` to the calling thread's capture when one is installed,
//! else writes all of it to descriptor 1 (output) or 2 (error).
IoStatus deliver_print(detail::PrintStream stream, std::string_view text);

//! Sends what the calling thread prints to `stream` through `deliver_print`
//! into `sink` instead, until called again with null: a test's capture of
//! one of its own streams (GoogleTest's CaptureStdout), which must leave the
//! output of the threads that run other tests alone.
void divert_thread_prints(detail::PrintStream stream, std::string* sink);

//! Routes std::cout, std::cerr and std::clog through `deliver_print`, each
//! insertion delivered as it happens. Call from the main thread before any
//! test thread exists; later calls do nothing. Stays in force for the process.
void install_capturing_streams();

}  // namespace qor
