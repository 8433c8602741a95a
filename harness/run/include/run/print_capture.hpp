// The print routines' route: the calling thread's capture, else the descriptor.
#pragma once

#include <string_view>

#include "core/io_error.hpp"
#include "qor/print.hpp"

namespace qor {

//! Appends `text` to the calling thread's capture when one is installed,
//! else writes all of it to descriptor 1 (output) or 2 (error).
IoStatus deliver_print(detail::PrintStream stream, std::string_view text);

//! Routes std::cout, std::cerr and std::clog through `deliver_print`, each
//! insertion delivered as it happens. Call from the main thread before any
//! test thread exists; later calls do nothing. Stays in force for the process.
void install_capturing_streams();

}  // namespace qor
