#include "report/flushed_write.hpp"

namespace qor {

IoStatus write_plain(ConsoleOutput& output, std::string_view text) {
    QOR_TRY(output.write_all(text));
    return output.flush();
}

IoStatus write_coloured(ConsoleOutput& output, bool use_colour, std::string_view text,
                        Colour colour) {
    if (!use_colour || !output.supports_colour())
        return write_plain(output, text);
    QOR_TRY(output.set_foreground(colour));
    QOR_TRY(output.write_all(text));
    QOR_TRY(output.reset_colour());
    return output.flush();
}

}  // namespace qor
