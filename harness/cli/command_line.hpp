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
//! itself; never prints an error.
ParseResult parse_command_line(const std::vector<std::string>& arguments);

}  // namespace qor
