/*
 * Assembles the help screen as one string and writes it to file descriptor 1. The text consists of
 * a usage line with the program name, a row from option_row for each shown table entry, and a
 * fixed explanation. Building is kept apart from writing, so help_screen has no output of its own,
 * and print_help hands any write failure back to its caller.
 */
#include "cli/help_screen.hpp"

#include "cli/help_layout.hpp"
#include "cli/option_table.hpp"
#include "core/fd_output.hpp"

namespace qor {
namespace {

// Printed exactly as typed, with no wrapping: line breaks and indentation here reach the screen,
// and the text starts right after the opening parenthesis so that no extra blank line comes first.
constexpr std::string_view explanation =
    R"(The FILTER string is tested against the name of all tests, and only those
tests whose names contain the filter are run. Multiple filter strings may
be passed, which will run all tests matching any of the filters.

By default, all tests are run in parallel. This can be altered with the
--test-threads flag when running tests (set it to 1).

By default, the tests are run in alphabetical order. Use --shuffle to run
the tests in random order. Pass the generated "shuffle seed" to
--shuffle-seed to run the tests in the same order again. Note that
--shuffle and --shuffle-seed do not affect whether the tests are run in
parallel.

All tests have their standard output and standard error captured by default.
This can be overridden with the --no-capture flag to a value other than "0".
Logging is not captured by default.

Test Attributes:

    `QOR_TEST(name)` - Defines a test: a function that takes no arguments
                       and is run as a test.
    `(no benchmark marker)` - This harness cannot define benchmarks yet;
                              --bench without --test reports every test as
                              ignored instead of running it.
    `.should_panic` - With `.should_panic = qor::PanicExpectation::any()`
                      in QOR_TEST, the test passes only if its code panics;
                      with `qor::PanicExpectation::with_substring("text")`
                      the panic message must also contain "text".
    `.ignore` - With `.ignore = "reason"` in QOR_TEST, the test is left out
                of normal runs; running with --ignored or --include-ignored
                runs it.
)";

}  // namespace

std::string help_screen(std::string_view program_name) {
    std::string screen = "Usage: ";
    screen += program_name;
    screen += " [OPTIONS] [FILTERS...]\n\nOptions:\n";
    for (const OptionSpec& option : option_table()) {
        // Hidden options, such as nocapture, get no row but are still accepted on the command
        // line.
        if (option.visibility == HelpVisibility::shown)
            screen += option_row(option);
    }
    // The last row already ends its line, so these line feeds leave two blank lines before the
    // explanation.
    screen += "\n\n";
    screen += explanation;
    return screen;
}

IoStatus print_help(std::string_view program_name) {
    return write_all_fd(1, help_screen(program_name));
}

}  // namespace qor
