#include "report/terminal.hpp"

#include <unistd.h>

#include "core/utf8.hpp"
#include "report/stdout_output.hpp"
#include "report/terminfo_reader.hpp"

namespace qor {

TerminalDescription mintty_fallback_description() {
    return TerminalDescription{
        .names = {"cygwin"},
        .flags = {},
        .numbers = {{"colors", 8}},
        .strings = {{"sgr0", "\x1b[0m"},
                    {"bold", "\x1b[1m"},
                    {"setaf", "\x1b[3%p1%dm"},
                    {"setab", "\x1b[4%p1%dm"}},
    };
}

std::optional<TerminalDescription> terminal_description(const TerminfoEnvironment& environment) {
    if (!environment.term || !is_valid_utf8(*environment.term))
        return std::nullopt;
    if (const std::optional<std::string> path = find_description(*environment.term, environment)) {
        // A file that cannot be read or breaks the format is passed over
        // silently: colour is best-effort and never fails a run.
        IoResult<TerminalDescription> description = read_description(*path);
        if (description)
            return std::move(*description);
    }
    if (environment.msyscon == "mintty.exe")
        return mintty_fallback_description();
    return std::nullopt;
}

std::unique_ptr<TerminalHandle> open_terminal() {
    std::optional<TerminalDescription> description =
        terminal_description(TerminfoEnvironment::from_process());
    if (!description)
        return nullptr;
    return std::make_unique<TerminalHandle>(std::move(*description));
}

std::unique_ptr<ConsoleOutput> open_console_output(bool use_colour) {
    // Without colour a terminal handle writes exactly what plain output
    // writes, so the terminal database is not searched at all.
    if (!use_colour)
        return std::make_unique<StdoutOutput>();
    if (std::unique_ptr<TerminalHandle> terminal = open_terminal())
        return terminal;
    return std::make_unique<StdoutOutput>();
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
    return !no_capture && ::isatty(1) == 1;
}

}  // namespace qor
