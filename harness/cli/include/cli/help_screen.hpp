// The help screen: usage, one row per shown option, and notes on filters,
// ordering, capture and how tests are defined.
#pragma once

#include <string>
#include <string_view>

#include "core/io_error.hpp"

namespace qor {

//! The whole help screen for the program started as `program_name`.
std::string help_screen(std::string_view program_name);

//! Writes the help screen to standard output.
IoStatus print_help(std::string_view program_name);

}  // namespace qor
