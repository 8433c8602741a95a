/*
 * Turns the argument vector into a run configuration, a note that help was shown, or an error
 * message. The words are scanned first, then a fixed series of steps fills one shared RunConfig
 * from the scanned options and, for some fields, from environment settings. A step that can refuse
 * its input returns a Failure, and the first one ends the parse. The step for the unstable gate
 * has to come first, since later steps read the flag it sets. Bad options come back as errors,
 * while invalid UTF-8 and a malformed seed setting panic.
 */
#include "cli/command_line.hpp"

#include <optional>
#include <span>
#include <string_view>

#include "cli/help_screen.hpp"
#include "cli/option_scan.hpp"
#include "cli/time_limits.hpp"
#include "core/decimal.hpp"
#include "core/fd_output.hpp"
#include "core/settings.hpp"
#include "core/utf8.hpp"
#include "qor/panic.hpp"

namespace qor {
namespace {

using Failure = std::optional<CommandLineError>;

// Covers the program name too, so index 0 in the message is the program and 1 the first real
// argument. The bad argument is shown in lossy form to keep the message itself valid text.
void panic_on_invalid_utf8(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!is_valid_utf8(arguments[i])) {
            QOR_PANIC("process argument {} is not valid UTF-8: {}", i, lossy_utf8(arguments[i]));
        }
    }
}

Failure settle_unstable_gate(const ScannedWords& words, RunConfig& config) {
    const std::string* value = words.value(OptionId::unstable_flags);
    if (value == nullptr)
        return std::nullopt;
    // Only the presence of the setting counts here, not its value. It is tested before the
    // option's value, so without it even a misspelled value gets this message.
    if (!read_setting(settings::unstable_gate).text) {
        return CommandLineError{"the option `Z` is only accepted on the nightly compiler"};
    }
    if (*value != "unstable-options")
        return CommandLineError{"Unrecognized option to `Z`"};
    config.unstable_enabled = true;
    return std::nullopt;
}

// The unstable options in table order; a flag and a value option are refused in different words.
Failure refuse_unstable_options(const ScannedWords& words, const RunConfig& config) {
    if (config.unstable_enabled)
        return std::nullopt;
    // With several unstable options given, the one named is the first in the table, not the first
    // on the command line.
    for (const OptionSpec& option : option_table()) {
        if (!option.is_unstable() || !words.has(option.id))
            continue;
        const std::string_view noun = option.takes_value() ? "option" : "flag";
        return CommandLineError{
            "The \"" + std::string(option.long_name) + "\" " + std::string(noun) +
            " is only accepted on the nightly compiler with -Z unstable-options"};
    }
    return std::nullopt;
}

void settle_unstable_flags(const ScannedWords& words, RunConfig& config) {
    config.skip_expected_panics = words.has(OptionId::exclude_should_panic);
    config.fail_fast = words.has(OptionId::fail_fast);
    config.ensure_time = words.has(OptionId::ensure_time);
    // Enforcing time limits implies reporting times, so the thresholds below are also loaded when
    // only ensure_time is given.
    config.report_time = config.ensure_time || words.has(OptionId::report_time);
    // The timing settings are read only when times are reported, so a bad one cannot disturb a run
    // that does not use them.
    if (config.report_time)
        config.time_thresholds = timing_policy_from_environment(config.ensure_time);
}

void settle_shuffle(const ScannedWords& words, RunConfig& config) {
    config.shuffle =
        words.has(OptionId::shuffle) ||
        (config.unstable_enabled && read_setting(settings::shuffle).value.value_or(false));
}

// A seed on the command line wins, and the environment is then not read at all. Setting a seed
// does not switch shuffling on, because config.shuffle is settled separately.
Failure settle_shuffle_seed(const ScannedWords& words, RunConfig& config) {
    if (const std::string* value = words.value(OptionId::shuffle_seed)) {
        const auto parsed = parse_decimal(*value);
        if (const auto* error = std::get_if<DecimalError>(&parsed)) {
            return CommandLineError{"argument for --shuffle-seed must be a number (error: " +
                                    std::string(describe(*error)) + ")"};
        }
        config.shuffle_seed = std::get<std::uint64_t>(parsed);
        return std::nullopt;
    }
    if (!config.unstable_enabled)
        return std::nullopt;
    const SettingValue<std::uint64_t> seed = read_setting(settings::shuffle_seed);
    // A bad seed from the environment panics, while a bad one on the command line returns an
    // error: the caller has to be ready for both.
    if (seed.is_invalid())
        QOR_PANIC("{} is `{}`, should be a number.", settings::shuffle_seed.name, *seed.text);
    config.shuffle_seed = seed.value;
    return std::nullopt;
}

void settle_plain_switches(const ScannedWords& words, RunConfig& config) {
    config.exact_match = words.has(OptionId::exact);
    config.list_only = words.has(OptionId::list);
    config.skip_patterns = words.values(OptionId::skip);
    config.run_benchmarks = words.has(OptionId::bench);
    // Bench alone turns the plain tests off, bench with test runs both kinds, and neither option
    // leaves just the plain tests.
    config.run_plain_tests = !config.run_benchmarks || words.has(OptionId::test);
    if (const std::string* path = words.value(OptionId::logfile))
        config.log_path = *path;
    config.filters = words.free_arguments();
    // Two spellings and the setting are joined by "or", so the setting can turn capture off but
    // cannot overrule an option that is present.
    config.no_capture = words.has(OptionId::no_capture) || words.has(OptionId::nocapture) ||
                        read_setting(settings::no_capture).value.value_or(false);
    config.show_output = words.has(OptionId::show_output);
}

Failure settle_ignored_mode(const ScannedWords& words, RunConfig& config) {
    const bool include = words.has(OptionId::include_ignored);
    const bool only = words.has(OptionId::ignored);
    // Must be tested before the assignments below, where the second would otherwise silently
    // replace the first. With neither option the mode keeps its default.
    if (include && only) {
        return CommandLineError{
            "the options --include-ignored and --ignored are mutually exclusive"};
    }
    if (include)
        config.ignored_mode = IgnoredMode::include;
    if (only)
        config.ignored_mode = IgnoredMode::only;
    return std::nullopt;
}

// Without the option the count is left untouched, so whoever uses the configuration has to handle
// a missing one.
Failure settle_thread_count(const ScannedWords& words, RunConfig& config) {
    const std::string* value = words.value(OptionId::test_threads);
    if (value == nullptr)
        return std::nullopt;
    const auto parsed = parse_decimal(*value);
    if (const auto* error = std::get_if<DecimalError>(&parsed)) {
        return CommandLineError{"argument for --test-threads must be a number > 0 (error: " +
                                std::string(describe(*error)) + ")"};
    }
    const std::uint64_t count = std::get<std::uint64_t>(parsed);
    // Zero is a valid decimal, so parse_decimal lets it through and it is refused here. This keeps
    // the rule that a stored count is above 0.
    if (count == 0)
        return CommandLineError{"argument for --test-threads must not be 0"};
    config.thread_count = static_cast<std::size_t>(count);
    return std::nullopt;
}

Failure settle_color(const ScannedWords& words, RunConfig& config) {
    const std::string* value = words.value(OptionId::color);
    if (value == nullptr)
        return std::nullopt;
    // Values are compared exactly, so "Always" is refused and quoted back in the error.
    if (*value == "auto") {
        config.color_mode = ColorMode::auto_detect;
    } else if (*value == "always") {
        config.color_mode = ColorMode::always;
    } else if (*value == "never") {
        config.color_mode = ColorMode::never;
    } else {
        return CommandLineError{"argument for --color must be auto, always, or never (was " +
                                *value + ")"};
    }
    return std::nullopt;
}

Failure settle_format(const ScannedWords& words, RunConfig& config) {
    const std::string* value = words.value(OptionId::format);
    // Quiet matters only when no format is given: with the format "pretty" and quiet together, the
    // report stays pretty.
    if (value == nullptr) {
        config.report_format =
            words.has(OptionId::quiet) ? ReportFormat::terse : ReportFormat::pretty;
        return std::nullopt;
    }
    const auto refused_without_unstable = [&](std::string_view name) {
        return CommandLineError{
            "The \"" + std::string(name) +
            "\" format is only accepted on the nightly compiler with -Z unstable-options"};
    };
    if (*value == "pretty") {
        config.report_format = ReportFormat::pretty;
    } else if (*value == "terse") {
        config.report_format = ReportFormat::terse;
    } else if (*value == "json") {
        // The earlier refusal pass looks at which options are present, not at their values, so the
        // unstable formats have to be gated here.
        if (!config.unstable_enabled)
            return refused_without_unstable("json");
        config.report_format = ReportFormat::json;
    } else if (*value == "junit") {
        if (!config.unstable_enabled)
            return refused_without_unstable("junit");
        config.report_format = ReportFormat::junit;
    } else {
        return CommandLineError{"argument for --format must be pretty, terse, json or junit (was " +
                                *value + ")"};
    }
    return std::nullopt;
}

// Goes by log_path, which settle_plain_switches sets only when the logfile option has a value.
void warn_about_deprecated_logfile(const RunConfig& config) {
    if (!config.log_path)
        return;
    // The warning is advice only: when standard error cannot take it, the run goes on regardless.
    (void)write_all_fd(2, "warning: `--logfile` is deprecated");
}

// Settles the scanned words into a configuration; the first failing step decides the message.
std::variant<RunConfig, CommandLineError> settle(const ScannedWords& words) {
    // Each step writes its own fields. The refusal pass, both shuffle steps and the format step
    // depend on unstable_enabled, so moving the gate below them would make them act on the
    // default.
    RunConfig config;
    if (Failure failure = settle_unstable_gate(words, config))
        return *std::move(failure);
    // Without unstable options every unstable option is refused before anything
    // reads the environment, so one pass in table order settles all of them.
    if (Failure failure = refuse_unstable_options(words, config))
        return *std::move(failure);
    settle_unstable_flags(words, config);
    settle_shuffle(words, config);
    if (Failure failure = settle_shuffle_seed(words, config))
        return *std::move(failure);
    settle_plain_switches(words, config);
    // The order of these steps is visible to users: with both ignored options and a thread count
    // of 0, the clash is reported and the count is never looked at.
    if (Failure failure = settle_ignored_mode(words, config))
        return *std::move(failure);
    if (Failure failure = settle_thread_count(words, config))
        return *std::move(failure);
    if (Failure failure = settle_color(words, config))
        return *std::move(failure);
    if (Failure failure = settle_format(words, config))
        return *std::move(failure);
    return config;
}

}  // namespace

ParseResult parse_command_line(const std::vector<std::string>& arguments) {
    // Comes before the scan, so the steps below work on valid UTF-8 only.
    panic_on_invalid_utf8(arguments);
    // Skips the program name. The empty case needs its own branch because subspan(1) on an empty
    // span is undefined behavior.
    const std::span<const std::string> words =
        arguments.empty() ? std::span<const std::string>() : std::span(arguments).subspan(1);
    auto scanned = scan_words(words);
    // A scan error is returned before help is considered, so a malformed word wins over a help
    // option on the same line.
    if (auto* error = std::get_if<CommandLineError>(&scanned))
        return std::move(*error);
    const ScannedWords& options = std::get<ScannedWords>(scanned);
    // Help ends the parse before settle runs, so a thread count of 0 next to it is not reported
    // and the settings that settle reads cannot cause a panic.
    if (options.has(OptionId::help)) {
        const std::string_view program = arguments.empty() ? std::string_view() : arguments.front();
        if (const IoStatus printed = print_help(program); !printed) {
            return CommandLineError{"io error when printing the help screen: " +
                                    printed.error().describe()};
        }
        return HelpShown{};
    }
    auto settled = settle(options);
    if (auto* error = std::get_if<CommandLineError>(&settled))
        return std::move(*error);
    RunConfig& config = std::get<RunConfig>(settled);
    // Placed after the error return, so a refused command line yields its error without the
    // warning.
    warn_about_deprecated_logfile(config);
    // The configuration lives inside the local variant, so it is moved out instead of copied;
    // nothing reads it afterwards.
    return std::move(config);
}

}  // namespace qor
