#include "report/flushed_write.hpp"

namespace qor {

IoStatus add_plain(ConsoleOutput& output, std::string_view text) {
    return output.write_all(text);
}

IoStatus add_coloured(ConsoleOutput& output, bool use_colour, std::string_view text,
                      Colour colour) {
    if (!use_colour || !output.supports_colour())
        return add_plain(output, text);
    QOR_TRY(output.set_foreground(colour));
    QOR_TRY(output.write_all(text));
    QOR_TRY(output.reset_colour());
    return {};
}

IoStatus write_plain(ConsoleOutput& output, std::string_view text) {
    QOR_TRY(add_plain(output, text));
    return output.flush();
}

IoStatus write_coloured(ConsoleOutput& output, bool use_colour, std::string_view text,
                        Colour colour) {
    QOR_TRY(add_coloured(output, use_colour, text, colour));
    return output.flush();
}

}  // namespace qor
