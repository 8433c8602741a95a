// Standard output for the reports, coloured when the terminal is described.
#pragma once

#include <memory>

#include "core/console_output.hpp"
#include "core/run_config.hpp"

namespace qor {

//! Standard output through a terminal handle when the terminal database
//! describes $TERM, else as a plain stream.
std::unique_ptr<ConsoleOutput> open_console_output();

//! always: true; never: false; auto: capture is on and standard output is a terminal.
bool use_colour(ColorMode mode, bool no_capture);

}  // namespace qor
