/*
 * Holds the table that describes each option, and the lookups over it. The scanner finds entries
 * by long name or letter, other code by OptionId, and the help screen walks the table from start
 * to end. The table is built on the first call of option_table and shared from then on, so the
 * references, pointers and spans handed out here stay valid while the program runs. Stability is
 * only recorded here; the lookups return unstable and hidden options like the others.
 */
#include "cli/option_table.hpp"

#include <array>

#include "core/settings.hpp"

namespace qor {
namespace {

using enum OptionKind;
using enum Stability;
using enum HelpVisibility;

// The threshold variables as the time options' help names them.
std::string threshold_variable_lines() {
    // Takes the names from the settings themselves, so the help of both time options follows a
    // renamed variable. The text ends its own line, and callers continue with a new one.
    return "`" + std::string(settings::time_unit.name) + "`, `" +
           std::string(settings::time_integration.name) + "` and\n`" +
           std::string(settings::time_doctest.name) + "` environment variables.\n";
}

// Line feeds here force a break in the help, and longer lines are wrapped further. The empty lines
// do not appear on the screen, because wrap_description drops lines without words.
std::string report_time_description() {
    return "Show execution time of each test.\n"
           "\n"
           "Threshold values for colorized output can be configured via\n" +
           threshold_variable_lines() +
           "\n"
           "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
           "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
           "is 0.5 seconds, and the critical time is 2 seconds.\n"
           "\n"
           "Not available for --format=terse";
}

std::string ensure_time_description() {
    return "Treat excess of the test execution time limit as error.\n"
           "\n"
           "Threshold values for this option can be configured via\n" +
           threshold_variable_lines() +
           "\n"
           "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
           "\n"
           "`CRITICAL_TIME` here means the limit that should not be exceeded by test.";
}

// Rows must stay in the order of OptionId, because option_spec uses the id as an index. The
// compiler rejects too many rows, but not swapped ones, and rows left out would become empty
// entries. A new option therefore needs its enumerator and its row at the same position, and an
// enumerator added after nocapture also requires a change to option_count.
std::array<OptionSpec, option_count> make_option_table() {
    using enum OptionId;
    // The outer braces initialize the std::array, the inner ones the array it contains. Runs of
    // spaces that align descriptions, as in "auto   =", shrink to one space when the help is laid
    // out.
    return {{
        {include_ignored, '\0', "include-ignored", "", flag, stable, shown,
         "Run ignored and not ignored tests"},
        {ignored, '\0', "ignored", "", flag, stable, shown, "Run only ignored tests"},
        {force_run_in_process, '\0', "force-run-in-process", "", flag, unstable, shown,
         "No effect: tests always run inside this process"},
        {exclude_should_panic, '\0', "exclude-should-panic", "", flag, unstable, shown,
         "Leave out tests that are expected to panic"},
        {test, '\0', "test", "", flag, stable, shown, "Run tests and not benchmarks"},
        {bench, '\0', "bench", "", flag, stable, shown, "Run benchmarks instead of tests"},
        {list, '\0', "list", "", flag, stable, shown, "List all tests and benchmarks"},
        {fail_fast, '\0', "fail-fast", "", flag, unstable, shown,
         "Don't start new tests after the first failure"},
        {help, 'h', "help", "", flag, stable, shown, "Display this message"},
        {logfile, '\0', "logfile", "PATH", value, stable, shown,
         "Write logs to the specified file (deprecated)"},
        {no_capture, '\0', "no-capture", "", flag, stable, shown,
         "don't capture stdout/stderr of each task, allow printing directly"},
        {test_threads, '\0', "test-threads", "n_threads", value, stable, shown,
         "Number of threads used for running tests in parallel"},
        {skip, '\0', "skip", "FILTER", repeatable, stable, shown,
         "Skip tests whose names contain FILTER (this flag can be used multiple times)"},
        {quiet, 'q', "quiet", "", flag, stable, shown,
         "Display one character per test instead of one line. Alias to --format=terse"},
        {exact, '\0', "exact", "", flag, stable, shown,
         "Exactly match filters rather than by substring"},
        {color, '\0', "color", "auto|always|never", value, stable, shown,
         "Configure coloring of output:\n"
         "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
         "always = always colorize output;\n"
         "never  = never colorize output;"},
        {format, '\0', "format", "pretty|terse|json|junit", value, stable, shown,
         "Configure formatting of output:\n"
         "pretty = Print verbose output;\n"
         "terse  = Display one character per test;\n"
         "json   = Output a json document;\n"
         "junit  = Output a JUnit document"},
        {show_output, '\0', "show-output", "", flag, stable, shown,
         "Show captured stdout of successful tests"},
        {unstable_flags, 'Z', "", "unstable-options", value, stable, shown,
         "Enable nightly-only flags:\n"
         "unstable-options = Allow use of experimental features"},
        {report_time, '\0', "report-time", "", flag, unstable, shown, report_time_description()},
        {ensure_time, '\0', "ensure-time", "", flag, unstable, shown, ensure_time_description()},
        {shuffle, '\0', "shuffle", "", flag, unstable, shown, "Run tests in random order"},
        {shuffle_seed, '\0', "shuffle-seed", "SEED", value, unstable, shown,
         "Run tests in random order; seed the random number generator with SEED"},
        {nocapture, '\0', "nocapture", "", flag, stable, hidden, ""},
    }};
}

}  // namespace

std::string OptionSpec::display_name() const {
    // Gives "Z" for the option without a long name and "quiet" for one that has both forms; dashes
    // are not included.
    return long_name.empty() ? std::string(1, letter) : std::string(long_name);
}

std::span<const OptionSpec> option_table() {
    // Built once on first use and never changed; its descriptions name the
    // threshold variables, so it cannot be a compile-time constant.
    static const std::array<OptionSpec, option_count> table = make_option_table();
    // The span refers to the static array and copies nothing. Initialization of a local static is
    // thread-safe, so concurrent first calls build one table.
    return table;
}

const OptionSpec& option_spec(OptionId id) {
    // Constant-time lookup without a range check: help has the value 8 and sits in the ninth row.
    return option_table()[static_cast<std::size_t>(id)];
}

// Names must match in full, with no abbreviations: "test" finds its own row and not test-threads,
// and "test-thr" finds nothing. The caller strips the dashes and any "=value" first.
const OptionSpec* find_long_option(std::string_view name) {
    for (const OptionSpec& option : option_table()) {
        // Without the emptiness test, an empty name would match the row of Z, which has no long
        // name.
        if (!option.long_name.empty() && option.long_name == name)
            return &option;
    }
    return nullptr;
}

// Case matters: 'Z' is found, 'z' is not.
const OptionSpec* find_short_option(char letter) {
    for (const OptionSpec& option : option_table()) {
        // Rows without a short form store '\0', so a null character in a word must not match them.
        if (option.letter != '\0' && option.letter == letter)
            return &option;
    }
    return nullptr;
}

}  // namespace qor
