// Turns the process arguments and environment into one RunConfig.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/run_config.hpp"

namespace qor {

//! The help screen has been printed; the process ends with status 0.
struct HelpShown {};

//! A bad command line: the message, without the "error: " prefix.
struct CommandLineError {
    std::string message;
};

using ParseResult = std::variant<RunConfig, HelpShown, CommandLineError>;

//! Parses `arguments` (program name first; the list may be empty), reading
//! environment fallbacks. Prints the help screen and the log-file warning
//! itself; never prints an error (a help screen that cannot be written is
//! returned as one). Panics on an argument that is not valid UTF-8, a
//! malformed shuffle-seed setting (with unstable options) or a malformed
//! time-limit setting (with time reporting).
ParseResult parse_command_line(const std::vector<std::string>& arguments);

}  // namespace qor
