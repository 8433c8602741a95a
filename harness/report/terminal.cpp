#include "report/terminal.hpp"

#include <unistd.h>

#include "report/stdout_output.hpp"

namespace qor {

std::unique_ptr<ConsoleOutput> open_console_output() { return std::make_unique<StdoutOutput>(); }

bool use_colour(ColorMode mode, bool no_capture) {
    switch (mode) {
        case ColorMode::always: return true;
        case ColorMode::never: return false;
        case ColorMode::auto_detect: break;
    }
    return !no_capture && ::isatty(1) == 1;
}

}  // namespace qor
