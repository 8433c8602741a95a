// The two ways the reports write text: every piece completely, then flushed;
// or several pieces added one after another and flushed together, so that a
// report line leaves in one write.
#pragma once

#include <string_view>

#include "core/console_output.hpp"
#include "core/io_error.hpp"

namespace qor {

//! Writes `text` without flushing.
IoStatus add_plain(ConsoleOutput& output, std::string_view text);

//! Writes `text` in `colour` when colour is wanted and the output can show
//! it (colour set, text, colour reset), without flushing; otherwise like `add_plain`.
IoStatus add_coloured(ConsoleOutput& output, bool use_colour, std::string_view text, Colour colour);

//! Writes `text` and flushes.
IoStatus write_plain(ConsoleOutput& output, std::string_view text);

//! `add_coloured`, then flushes.
IoStatus write_coloured(ConsoleOutput& output, bool use_colour, std::string_view text,
                        Colour colour);

}  // namespace qor
