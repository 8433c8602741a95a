// The two ways the reports write text: every piece completely, then flushed.
#pragma once

#include <string_view>

#include "core/console_output.hpp"
#include "core/io_error.hpp"

namespace qor {

//! Writes `text` and flushes.
IoStatus write_plain(ConsoleOutput& output, std::string_view text);

//! Writes `text` in `colour` when colour is wanted and the output can show
//! it (colour set, text, colour reset, flush); otherwise like `write_plain`.
IoStatus write_coloured(ConsoleOutput& output, bool use_colour, std::string_view text,
                        Colour colour);

}  // namespace qor
