#include "report/terminal.hpp"

#include <unistd.h>

#include "core/report_descriptor.hpp"
#include "report/plain_output.hpp"

namespace qor {

std::unique_ptr<TerminalHandle> open_terminal() {
    std::optional<ColourSequences> sequences =
        terminal_colour_sequences(TerminfoEnvironment::from_process());
    if (!sequences)
        return nullptr;
    return std::make_unique<TerminalHandle>(std::move(*sequences), report_descriptor());
}

std::unique_ptr<ConsoleOutput> open_console_output(bool use_colour) {
    // Without colour a terminal handle writes exactly what plain output
    // writes, so the terminal database is not searched at all.
    if (!use_colour)
        return std::make_unique<PlainOutput>(report_descriptor());
    if (std::unique_ptr<TerminalHandle> terminal = open_terminal())
        return terminal;
    return std::make_unique<PlainOutput>(report_descriptor());
}

bool use_colour(ColorMode mode, bool no_capture) {
    switch (mode) {
        case ColorMode::always:
            return true;
        case ColorMode::never:
            return false;
        case ColorMode::auto_detect:
            break;
    }
    return !no_capture && ::isatty(report_descriptor()) == 1;
}

}  // namespace qor
