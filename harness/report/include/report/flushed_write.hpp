// The two ways the reports put out text: appended, to leave with the next
// flush together with the rest of its line; or appended and flushed at once.
#pragma once

#include <string_view>

#include "core/console_output.hpp"
#include "core/io_error.hpp"

namespace qor {

//! Appends `text` in `colour` when colour is wanted and the output can show
//! it (colour set, text, colour reset), without flushing; otherwise appends `text`.
IoStatus append_coloured(ConsoleOutput& output, bool use_colour, std::string_view text,
                         Colour colour);

//! Appends `text` and flushes.
IoStatus write_plain(ConsoleOutput& output, std::string_view text);

//! `append_coloured`, then flushes.
IoStatus write_coloured(ConsoleOutput& output, bool use_colour, std::string_view text,
                        Colour colour);

}  // namespace qor
