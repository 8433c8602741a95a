// Parsing the command line: scanning, the settling steps and their messages,
// the number rule and the environment fallbacks.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_line.hpp"
#include "cli/help_screen.hpp"
#include "cli_test_support.hpp"
#include "panic/panic.hpp"

namespace {

using qor::CommandLineError;
using qor::HelpShown;
using qor::ParseResult;
using qor::RunConfig;
using Words = std::vector<std::string>;

// Stands in the place of `argv[0]`; the help test also expects to find it in the help screen.
constexpr const char* program = "./hardware_e2e";

// Each test gets a fresh fixture: harness variables are removed before it and restored when
// `environment_` is destroyed. Tests go through `parse` or `parse_arguments`, which leave the
// printed text in `out_` and `err_` for the assertions that follow.
class CommandLine : public ::testing::Test {
  protected:
    // Without this, a variable such as `QOR_TEST_NOCAPTURE` set in the developer's shell would
    // change the configurations the tests compare.
    void SetUp() override { cli_test::unset_harness_settings(environment_); }

    // The empty value is deliberate: being set is enough to open the gate. It only permits `-Z
    // unstable-options`; the option itself still has to be given.
    void enable_unstable_gate() { environment_.set("QOR_TEST_UNSTABLE", ""); }

    //! Parses `program` followed by `words`, keeping what was printed.
    ParseResult parse(const Words& words) {
        Words arguments{program};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return parse_arguments(arguments);
    }

    // Passes the words on unchanged, so a test can leave out even the program name.
    ParseResult parse_arguments(const Words& arguments) {
        // Filled from inside the callback, which cannot return a value through `written_to_fd`.
        std::optional<ParseResult> result;
        // The two captures nest, so one call to the parser fills both texts. If the parser throws,
        // the descriptors are restored on the way out and both strings keep the text of the
        // previous call.
        err_ = cli_test::written_to_fd(2, [&] {
            out_ = cli_test::written_to_fd(1, [&] { result = qor::parse_command_line(arguments); });
        });
        return *std::move(result);
    }

    // Remembers the first value it saw of each variable, so a test may set the same one repeatedly
    // and still have the original restored.
    cli_test::ScopedEnvironment environment_;
    // Replaced by each parse, as is `err_`, so in a loop they belong to the current row only.
    std::string out_;
    std::string err_;
};

// Reduces a result to one line, for comparisons and for the message when a test got the wrong
// kind. The prefix keeps an error text from being mistaken for one of the other two outcomes.
std::string describe(const ParseResult& result) {
    if (const auto* error = std::get_if<CommandLineError>(&result))
        return "error: " + error->message;
    if (std::holds_alternative<HelpShown>(result))
        return "help shown";
    // Names the kind without the settings; tests that care about those compare the `RunConfig`
    // itself.
    return "a configuration";
}

TEST_F(CommandLine, NoArgumentsGiveEveryDefault) {
    // The first list is entirely empty, which must not make the parser read a missing program
    // name.
    for (const Words& arguments : {Words{}, Words{program}}) {
        const ParseResult result = parse_arguments(arguments);
        ASSERT_TRUE(std::holds_alternative<RunConfig>(result)) << describe(result);
        // Comparing whole configurations also catches a wrong default in a field that no other
        // test mentions.
        EXPECT_EQ(std::get<RunConfig>(result), RunConfig{});
        EXPECT_EQ(out_, "");
        EXPECT_EQ(err_, "");
    }
}

// One command line that must be refused, and the first complaint it must produce.
struct ErrorCase {
    Words words;
    // Whether `QOR_TEST_UNSTABLE` is set during the parse. Rows with the gate open but without
    // `-Z` show that the gate alone enables nothing.
    bool unstable_gate;
    // Without the `error: ` that `describe` puts in front.
    std::string message;
};

// Many rows hold two mistakes on purpose, and the expected message tells which check comes first.
// For instance `--test-threads 000 --color bad` complains about the threads, and `--fail-fast
// --ignored --include-ignored` about the unstable flag. Reordering the checks in the parser breaks
// these rows even when each check still works alone.
TEST_F(CommandLine, BadCommandLinesGiveTheirMessageAndPrintNothing) {
    // The number 18446744073709551616 is 2^64, one more than 64 unsigned bits hold; the table of
    // accepted lines has the largest value that fits. In `-q\xc3\xa9` the message must name the
    // whole two-byte character, not its first byte.
    const ErrorCase cases[] = {
        // Unknown names, as typed; scanning comes before help.
        {{"--colour"}, false, "Unrecognized option: 'colour'"},
        {{"--help", "--colour"}, false, "Unrecognized option: 'colour'"},
        {{"--=x"}, false, "Unrecognized option: ''"},
        {{"--x=1"}, false, "Unrecognized option: 'x'"},
        {{"-x"}, false, "Unrecognized option: 'x'"},
        {{"-qx"}, false, "Unrecognized option: 'x'"},
        {{"-q\xc3\xa9"}, false, "Unrecognized option: '\xc3\xa9'"},
        {{"--colour", "--exact", "--exact"}, false, "Unrecognized option: 'colour'"},
        {{"--exact", "--exact", "--colour"}, false, "Unrecognized option: 'colour'"},
        // Values missing or not wanted.
        {{"--skip"}, false, "Argument to option 'skip' missing"},
        {{"-Z"}, false, "Argument to option 'Z' missing"},
        {{"--Z"}, false, "Argument to option 'Z' missing"},
        {{"--logfile"}, false, "Argument to option 'logfile' missing"},
        {{"--help=yes"}, false, "Option 'help' does not take an argument"},
        {{"--h=1"}, false, "Option 'h' does not take an argument"},
        {{"--exact="}, false, "Option 'exact' does not take an argument"},
        // Duplicates, the first in table order wins.
        {{"--exact", "--exact"}, false, "Option 'exact' given more than once"},
        {{"-q", "--quiet"}, false, "Option 'quiet' given more than once"},
        {{"-h", "--help"}, false, "Option 'help' given more than once"},
        {{"-Zunstable-options", "-Z", "unstable-options"}, true, "Option 'Z' given more than once"},
        {{"--list", "--list", "--ignored", "--ignored"},
         false,
         "Option 'ignored' given more than once"},
        {{"--color", "auto", "--color=never"}, false, "Option 'color' given more than once"},
        // The unstable gate.
        {{"-Z", "unstable-options"},
         false,
         "the option `Z` is only accepted on the nightly compiler"},
        {{"-Z", "unstable"}, true, "Unrecognized option to `Z`"},
        {{"-Z", "unstable", "--color", "bad"}, true, "Unrecognized option to `Z`"},
        // Unstable options without -Z, in table order.
        {{"--force-run-in-process"},
         false,
         "The \"force-run-in-process\" flag is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        {{"--exclude-should-panic"},
         false,
         "The \"exclude-should-panic\" flag is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        {{"--shuffle", "--fail-fast"},
         false,
         "The \"fail-fast\" flag is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        {{"--ensure-time", "--report-time"},
         true,
         "The \"report-time\" flag is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        {{"--ensure-time"},
         false,
         "The \"ensure-time\" flag is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        {{"--shuffle-seed", "1", "--shuffle"},
         false,
         "The \"shuffle\" flag is only accepted on the nightly compiler with -Z unstable-options"},
        {{"--shuffle-seed", "x"},
         true,
         "The \"shuffle-seed\" option is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        {{"--fail-fast", "--ignored", "--include-ignored"},
         false,
         "The \"fail-fast\" flag is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        // The seed and the number rule.
        {{"-Zunstable-options", "--shuffle-seed", "x"},
         true,
         "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
        {{"-Zunstable-options", "--shuffle-seed="},
         true,
         "argument for --shuffle-seed must be a number (error: cannot parse integer from empty "
         "string)"},
        {{"-Zunstable-options", "--shuffle-seed", "18446744073709551616"},
         true,
         "argument for --shuffle-seed must be a number (error: number too large to fit in target "
         "type)"},
        {{"-Zunstable-options", "--shuffle-seed", "x", "--ignored", "--include-ignored"},
         true,
         "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
        // Ignored modes, then thread count, colour and format, in that order.
        {{"--ignored", "--include-ignored"},
         false,
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--include-ignored", "--ignored", "--test-threads", "0"},
         false,
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--test-threads", ""},
         false,
         "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty "
         "string)"},
        {{"--test-threads", "-1"},
         false,
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "+"},
         false,
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", " 4"},
         false,
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "1_000"},
         false,
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "18446744073709551616"},
         false,
         "argument for --test-threads must be a number > 0 (error: number too large to fit in "
         "target type)"},
        {{"--test-threads", "0"}, false, "argument for --test-threads must not be 0"},
        {{"--test-threads", "000", "--color", "bad"},
         false,
         "argument for --test-threads must not be 0"},
        {{"--color", ""}, false, "argument for --color must be auto, always, or never (was )"},
        {{"--color", "Always", "--format", "bad"},
         false,
         "argument for --color must be auto, always, or never (was Always)"},
        {{"--format", "json"},
         false,
         "The \"json\" format is only accepted on the nightly compiler with -Z unstable-options"},
        {{"--format", "json"},
         true,
         "The \"json\" format is only accepted on the nightly compiler with -Z unstable-options"},
        {{"--format", "junit"},
         false,
         "The \"junit\" format is only accepted on the nightly compiler with -Z unstable-options"},
        {{"--format", "xml"},
         false,
         "argument for --format must be pretty, terse, json or junit (was xml)"},
        {{"-Zunstable-options", "--format", "JSON"},
         true,
         "argument for --format must be pretty, terse, json or junit (was JSON)"},
        // The log-file warning comes only after every check passed.
        {{"--logfile", "log.txt", "--color", "bad"},
         false,
         "argument for --color must be auto, always, or never (was bad)"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        // Declared inside the loop, so the gate closes again before the next row. A row without it
        // runs with the variable absent, as `SetUp` left it.
        cli_test::ScopedEnvironment gate;
        if (c.unstable_gate)
            gate.set("QOR_TEST_UNSTABLE", "1");
        const ParseResult result = parse(c.words);
        EXPECT_EQ(describe(result), "error: " + c.message);
        // Errors travel only in the result; printing them is left to the caller. This holds for
        // the `--logfile` row too, whose warning must not appear when a later check fails.
        EXPECT_EQ(out_, "");
        EXPECT_EQ(err_, "");
    }
}

// One accepted command line, described by its difference from the defaults.
struct SettingsCase {
    Words words;
    // Receives a default configuration and changes only what the words should change; every other
    // field is thereby expected to keep its default.
    std::function<void(RunConfig&)>
        expect;  //!< changes the defaults into the expected configuration
};

TEST_F(CommandLine, AcceptedCommandLinesGiveTheirSettings) {
    // The gate is open for the whole table, yet rows without `-Z` expect `unstable_enabled` to
    // stay false.
    enable_unstable_gate();
    const SettingsCase cases[] = {
        {{"--include-ignored"}, [](RunConfig& c) { c.ignored_mode = qor::IgnoredMode::include; }},
        {{"--ignored"}, [](RunConfig& c) { c.ignored_mode = qor::IgnoredMode::only; }},
        {{"--bench"},
         [](RunConfig& c) {
             // `--bench` alone also turns the plain tests off. Adding `--test` keeps both, and
             // `--test` alone changes nothing, as the next two rows show.
             c.run_benchmarks = true;
             c.run_plain_tests = false;
         }},
        {{"--test", "--bench"}, [](RunConfig& c) { c.run_benchmarks = true; }},
        {{"--test"}, [](RunConfig&) {}},
        {{"--list", "--exact", "--show-output"},
         [](RunConfig& c) {
             c.list_only = true;
             c.exact_match = true;
             c.show_output = true;
         }},
        {{"--skip", "--exact"}, [](RunConfig& c) { c.skip_patterns = {"--exact"}; }},
        {{"--", "--ignored", "-q"},
         [](RunConfig& c) {
             // After `--` each word is a filter, even one spelled like an option.
             c.filters = {"--ignored", "-q"};
         }},
        {{"a", "--skip", "x", "b", "--skip=y", "--skip="},
         [](RunConfig& c) {
             // Filters and options may alternate; both lists keep the order in which the words
             // were typed.
             c.filters = {"a", "b"};
             // `--skip=` gives an empty pattern, unlike a final `--skip`, which is an error for
             // its missing value.
             c.skip_patterns = {"x", "y", ""};
         }},
        {{"-", ""},
         [](RunConfig& c) {
             // A lone dash and an empty word are ordinary filters, not malformed options.
             c.filters = {"-", ""};
         }},
        {{"--logfile", "--"}, [](RunConfig& c) { c.log_path = "--"; }},
        {{"--nocapture", "--no-capture"}, [](RunConfig& c) { c.no_capture = true; }},
        {{"--nocapture"}, [](RunConfig& c) { c.no_capture = true; }},
        {{"--test-threads", "+4"}, [](RunConfig& c) { c.thread_count = 4; }},
        {{"--test-threads=007"}, [](RunConfig& c) { c.thread_count = 7; }},
        {{"--test-threads", "18446744073709551615"},
         [](RunConfig& c) { c.thread_count = 18446744073709551615ULL; }},
        {{"-q"}, [](RunConfig& c) { c.report_format = qor::ReportFormat::terse; }},
        {{"--q"}, [](RunConfig& c) { c.report_format = qor::ReportFormat::terse; }},
        {{"-q", "--format", "pretty"}, [](RunConfig&) {}},
        {{"--format=terse"}, [](RunConfig& c) { c.report_format = qor::ReportFormat::terse; }},
        {{"--color", "always"}, [](RunConfig& c) { c.color_mode = qor::ColorMode::always; }},
        {{"--color", "never"}, [](RunConfig& c) { c.color_mode = qor::ColorMode::never; }},
        {{"--color", "auto"}, [](RunConfig&) {}},
        {{"-Zunstable-options", "--shuffle"},
         [](RunConfig& c) {
             // The accepted spellings of this option differ from row to row: attached, as a
             // separate word, after `--Z=`, and at the end of a group of short options.
             c.unstable_enabled = true;
             c.shuffle = true;
         }},
        {{"--Z=unstable-options", "--format", "json"},
         [](RunConfig& c) {
             // The same format without `-Z` is an error in the table of bad command lines, even
             // with the gate open.
             c.unstable_enabled = true;
             c.report_format = qor::ReportFormat::json;
         }},
        {{"-qZ", "unstable-options", "--format=junit"},
         [](RunConfig& c) {
             // In the group `-qZ` the `q` takes no value, so `Z` can claim the next word.
             c.unstable_enabled = true;
             // An explicit `--format` wins over `-q`, which alone would select the terse format.
             c.report_format = qor::ReportFormat::junit;
         }},
        {{"-Z", "unstable-options", "--shuffle-seed", "+0042"},
         [](RunConfig& c) {
             c.unstable_enabled = true;
             // A leading plus sign and leading zeros are accepted, and the digits stay decimal:
             // `+0042` is 42, not the octal 34.
             c.shuffle_seed = 42;
         }},
        {{"-Z", "unstable-options", "--fail-fast", "--force-run-in-process",
          "--exclude-should-panic"},
         [](RunConfig& c) {
             // `--force-run-in-process` is accepted but has no setting of its own here, so this
             // row expects only the other two flags to leave a trace.
             c.unstable_enabled = true;
             c.fail_fast = true;
             c.skip_expected_panics = true;
         }},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const ParseResult result = parse(c.words);
        // Ends the test here, since `std::get` below would throw on an error result; the message
        // shows which error it was.
        ASSERT_TRUE(std::holds_alternative<RunConfig>(result)) << describe(result);
        RunConfig expected;
        c.expect(expected);
        EXPECT_EQ(std::get<RunConfig>(result), expected);
        // Standard error is not compared, because the row with `--logfile` is accepted with a
        // warning there.
        EXPECT_EQ(out_, "");
    }
}

TEST_F(CommandLine, HelpIsShownBeforeAnyValueIsExamined) {
    // Several rows would fail or warn without the help option: `bad` is no colour, `-Z` is used
    // with the gate closed, and `--logfile` is deprecated. Help must win over all of these.
    // Unknown option names are different: the error table expects them to be reported even next to
    // `--help`.
    const Words cases[] = {
        {"--help"},
        {"-h"},
        {"--h"},
        {"-hq"},
        {"-qh"},
        {"--help", "--color", "bad"},
        {"-h", "-Z", "unstable-options", "--format", "json"},
        {"--help", "--logfile", "log.txt"},
    };
    for (const Words& words : cases) {
        SCOPED_TRACE(testing::PrintToString(words));
        const ParseResult result = parse(words);
        EXPECT_EQ(describe(result), "help shown");
        // The screen is built for the first word of the command line, so the comparison also shows
        // that the name was passed through.
        EXPECT_EQ(out_, qor::help_screen(program));
        EXPECT_EQ(err_, "");
    }
}

TEST_F(CommandLine, HelpThatCannotBeWrittenIsAnError) {
    // This Linux device opens normally but fails each write with `ENOSPC`, like a full disk.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // Kept so that standard output can be put back; GoogleTest writes its own results there.
    const int saved = ::dup(1);
    ::dup2(full, 1);
    // Calls the parser directly, because `parse` would redirect descriptor 1 to a temporary file
    // and hide the failing device. No assertion stands between the two `dup2` calls, so no test
    // output goes to the device.
    const ParseResult result = qor::parse_command_line({program, "--help"});
    ::dup2(saved, 1);
    ::close(saved);
    ::close(full);
    // The reason is built from the error number, so the test does not have to spell out the
    // system's wording.
    EXPECT_EQ(describe(result), "error: io error when printing the help screen: " +
                                    qor::IoError::os(ENOSPC).describe());
}

TEST_F(CommandLine, LogFileIsDeprecatedWithAWarningWithoutLineFeed) {
    // Parsing only records the path, so a directory that does not exist is no obstacle at this
    // stage.
    const ParseResult result = parse({"--logfile", "missing/dir/log.txt"});
    ASSERT_TRUE(std::holds_alternative<RunConfig>(result)) << describe(result);
    EXPECT_EQ(std::get<RunConfig>(result).log_path, "missing/dir/log.txt");
    // The comparison is exact, so adding a line feed to the warning would fail here.
    EXPECT_EQ(err_, "warning: `--logfile` is deprecated");
    EXPECT_EQ(out_, "");
}

// A command line together with the variables it is parsed under. As in `SettingsCase`, `expect`
// changes the defaults into the wanted configuration.
struct EnvironmentCase {
    // Names the row in failure output, since several rows share the same words.
    const char* description;
    std::vector<std::pair<std::string, std::string>> variables;
    Words words;
    std::function<void(RunConfig&)> expect;
};

TEST_F(CommandLine, EnvironmentFillsWhatTheCommandLineLeavesOpen) {
    // Rows where `-Z` is the only thing that takes effect use this directly as their expectation;
    // others call it first and add their own change.
    const auto unstable = [](RunConfig& c) { c.unstable_enabled = true; };
    // For the switches, `0` means off while `1`, `yes` and the empty string mean on, so being set
    // counts for more than the value. A value that is not UTF-8 is treated as if the variable were
    // absent, without a message.
    const EnvironmentCase cases[] = {
        {"capture switch on",
         {{"QOR_TEST_NOCAPTURE", "1"}},
         {},
         [](RunConfig& c) { c.no_capture = true; }},
        {"empty capture switch is on",
         {{"QOR_TEST_NOCAPTURE", ""}},
         {},
         [](RunConfig& c) { c.no_capture = true; }},
        {"capture switch off", {{"QOR_TEST_NOCAPTURE", "0"}}, {}, [](RunConfig&) {}},
        {"capture switch not UTF-8", {{"QOR_TEST_NOCAPTURE", "\xff"}}, {}, [](RunConfig&) {}},
        {"capture switch cannot undo the option",
         {{"QOR_TEST_NOCAPTURE", "0"}},
         {"--no-capture"},
         [](RunConfig& c) { c.no_capture = true; }},
        {"shuffle switch needs unstable options",
         {{"QOR_TEST_SHUFFLE", "1"}, {"QOR_TEST_UNSTABLE", "1"}},
         {},
         [](RunConfig&) {}},
        {"shuffle switch on",
         {{"QOR_TEST_SHUFFLE", "yes"}, {"QOR_TEST_UNSTABLE", "1"}},
         {"-Zunstable-options"},
         [&](RunConfig& c) {
             // Captured by reference, which works because `unstable` outlives the table and the
             // loop that calls its functions.
             unstable(c);
             c.shuffle = true;
         }},
        {"shuffle switch off",
         {{"QOR_TEST_SHUFFLE", "0"}, {"QOR_TEST_UNSTABLE", "1"}},
         {"-Zunstable-options"},
         unstable},
        {"seed variable",
         {{"QOR_TEST_SHUFFLE_SEED", "+07"}, {"QOR_TEST_UNSTABLE", "1"}},
         {"-Zunstable-options"},
         [&](RunConfig& c) {
             unstable(c);
             // The variable follows the same number rule as the option: `+07` is read as 7.
             c.shuffle_seed = 7;
         }},
        {"bad seed variable unread without unstable options",
         {{"QOR_TEST_SHUFFLE_SEED", "x"}},
         {},
         [](RunConfig&) {}},
        {"bad seed variable unread when the option gives the seed",
         {{"QOR_TEST_SHUFFLE_SEED", "x"}, {"QOR_TEST_UNSTABLE", "1"}},
         {"-Zunstable-options", "--shuffle-seed", "3"},
         [&](RunConfig& c) {
             unstable(c);
             // The bad variable would cause a panic if it were read, as a later test shows, so
             // getting 3 here proves that the option makes the parser skip it.
             c.shuffle_seed = 3;
         }},
        {"seed variable not UTF-8 counts as absent",
         {{"QOR_TEST_SHUFFLE_SEED", "\xff"}, {"QOR_TEST_UNSTABLE", "1"}},
         {"-Zunstable-options"},
         unstable},
        {"empty unstable gate", {{"QOR_TEST_UNSTABLE", ""}}, {"-Zunstable-options"}, unstable},
        {"time thresholds unread without time reporting",
         {{"QOR_TEST_TIME_UNIT", "bad"}, {"QOR_TEST_UNSTABLE", "1"}},
         {"-Zunstable-options"},
         unstable},
        {"report time with default thresholds",
         {{"QOR_TEST_UNSTABLE", "1"}},
         {"-Zunstable-options", "--report-time"},
         [&](RunConfig& c) {
             unstable(c);
             c.report_time = true;
             // With `--report-time` alone the thresholds are filled in but not enforced. None of
             // the time variables is set in this row, so these are the built-in values.
             c.time_thresholds = qor::TimingPolicy{
                 .enforce = false,
                 .unit = {std::chrono::milliseconds(50), std::chrono::milliseconds(100)},
                 .integration = {std::chrono::milliseconds(500), std::chrono::milliseconds(1000)},
                 .doc = {std::chrono::milliseconds(500), std::chrono::milliseconds(1000)},
             };
         }},
        {"ensure time with thresholds from the environment",
         {{"QOR_TEST_UNSTABLE", "1"},
          {"QOR_TEST_TIME_UNIT", "1,2"},
          {"QOR_TEST_TIME_INTEGRATION", "500,2000"},
          {"QOR_TEST_TIME_DOCTEST", "+3,+3"}},
         {"-Zunstable-options", "--ensure-time"},
         [&](RunConfig& c) {
             unstable(c);
             // `--ensure-time` switches reporting on as well, without `--report-time` being given.
             c.report_time = true;
             c.ensure_time = true;
             // Each variable holds two numbers of milliseconds separated by a comma: `1,2` becomes
             // 1 ms and 2 ms. In `+3,+3` the plus signs are accepted, and so are two equal
             // numbers.
             c.time_thresholds = qor::TimingPolicy{
                 .enforce = true,
                 .unit = {std::chrono::milliseconds(1), std::chrono::milliseconds(2)},
                 .integration = {std::chrono::milliseconds(500), std::chrono::milliseconds(2000)},
                 .doc = {std::chrono::milliseconds(3), std::chrono::milliseconds(3)},
             };
         }},
    };
    for (const EnvironmentCase& c : cases) {
        SCOPED_TRACE(c.description);
        // Lives for one row, so its variables are gone before the next row is parsed.
        cli_test::ScopedEnvironment variables;
        for (const auto& [name, value] : c.variables)
            variables.set(name, value);
        const ParseResult result = parse(c.words);
        ASSERT_TRUE(std::holds_alternative<RunConfig>(result)) << describe(result);
        // Starts from the defaults in each round, so no expectation carries over from an earlier
        // row.
        RunConfig expected;
        c.expect(expected);
        EXPECT_EQ(std::get<RunConfig>(result), expected);
    }
}

TEST_F(CommandLine, UnstableGateThatIsNotUtf8CountsAsAbsent) {
    // The byte 0xff cannot occur in UTF-8. An empty value would open the gate, so the error below
    // shows that an unreadable value counts as no value at all.
    environment_.set("QOR_TEST_UNSTABLE", "\xff");
    EXPECT_EQ(describe(parse({"-Zunstable-options"})),
              "error: the option `Z` is only accepted on the nightly compiler");
}

using cli_test::panic_message;

// The same bad number is treated differently by source: in `--shuffle-seed` it gives an error
// result, in the variable it raises a panic. Neither message may lose the offending text.
TEST_F(CommandLine, BadSeedVariablePanicsWithItsValue) {
    // Needed for the variable to be read at all: with the gate closed, the parser would stop at
    // `-Zunstable-options` with an ordinary error.
    enable_unstable_gate();
    const struct {
        const char* value;
        const char* message;
    } cases[] = {
        {"abc", "QOR_TEST_SHUFFLE_SEED is `abc`, should be a number."},
        {"", "QOR_TEST_SHUFFLE_SEED is ``, should be a number."},
        {"-1", "QOR_TEST_SHUFFLE_SEED is `-1`, should be a number."},
        {"18446744073709551616",
         "QOR_TEST_SHUFFLE_SEED is `18446744073709551616`, should be a number."},
    };
    for (const auto& c : cases) {
        // Replaces the value of the previous row; the fixture restores the original at the end.
        environment_.set("QOR_TEST_SHUFFLE_SEED", c.value);
        // If the parser returned normally, the helper would give "no panic" and the comparison
        // would fail. The parse result itself is therefore of no interest.
        EXPECT_EQ(panic_message([&] { (void)parse({"-Zunstable-options"}); }), c.message);
    }
}

TEST_F(CommandLine, ArgumentThatIsNotUtf8PanicsBeforeScanning) {
    // The bad bytes are a stray 0xff, a two-byte sequence cut short, and an encoded surrogate,
    // which UTF-8 forbids although its bytes look well formed. The first and last rows also hold
    // `--colour` and `--help`, which would end in an error and the help screen if scanning came
    // first.
    const Words cases[] = {{"--colour", "bad\xff"}, {"\xc3"}, {"--help", "\xed\xa0\x80"}};
    for (const Words& words : cases) {
        SCOPED_TRACE(testing::PrintToString(words));
        // Looks only for the fixed part, so the way the message shows the broken argument is left
        // open.
        EXPECT_NE(panic_message([&] { (void)parse(words); }).find("is not valid UTF-8"),
                  std::string::npos);
    }
    // The program name is checked as well. This needs the direct call, because `parse` puts the
    // fixed name in front.
    EXPECT_NE(
        panic_message([&] { (void)qor::parse_command_line({"prog\xff"}); }).find("not valid UTF-8"),
        std::string::npos);
}

}  // namespace
