// The report's output (the standard output the process started with),
// coloured when the terminal is described.
#pragma once

#include <memory>

#include "core/console_output.hpp"
#include "core/run_config.hpp"
#include "report/terminal_handle.hpp"

namespace qor {

//! A terminal handle on the report's descriptor when the process's terminal is described.
std::unique_ptr<TerminalHandle> open_terminal();

//! The report's descriptor through a terminal handle when colour is to be
//! used and the terminal database describes $TERM, else as a plain stream. Colour
//! sequences are the only thing a terminal handle writes beyond plain output.
std::unique_ptr<ConsoleOutput> open_console_output(bool use_colour);

//! always: true; never: false; auto: capture is on and the report's descriptor is a terminal.
bool use_colour(ColorMode mode, bool no_capture);

}  // namespace qor
