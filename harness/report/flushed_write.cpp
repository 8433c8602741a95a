/*
 * Pairs an append with a single flush, so that text and its colour changes leave together, and
 * stops at the first error.
 */
#include "report/flushed_write.hpp"

namespace qor {

IoStatus append_coloured(ConsoleOutput& output, bool use_colour, std::string_view text,
                         Colour colour) {
    // Wanting colour is not enough: with use_colour true on a file output, the text still goes out
    // plain.
    if (!use_colour || !output.supports_colour())
        return output.append(text);
    QOR_TRY(output.set_foreground(colour));
    QOR_TRY(output.append(text));
    QOR_TRY(output.reset_colour());
    return {};
}

IoStatus write_plain(ConsoleOutput& output, std::string_view text) {
    QOR_TRY(output.append(text));
    return output.flush();
}

IoStatus write_coloured(ConsoleOutput& output, bool use_colour, std::string_view text,
                        Colour colour) {
    QOR_TRY(append_coloured(output, use_colour, text, colour));
    return output.flush();
}

}  // namespace qor
