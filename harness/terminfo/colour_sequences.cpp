/*
 * Turns a terminal's capability entry into ready-made byte sequences. terminal_colour_sequences is
 * the full path: terminal_description picks a database entry or the mintty fallback, then
 * colour_sequences takes the colour count once and expands "setaf" for each colour number, plus
 * one reset. An expansion error is not raised here but stored in the sequence it belongs to.
 */
#include "terminfo/colour_sequences.hpp"

#include "core/utf8.hpp"
#include "terminfo/terminfo_reader.hpp"

namespace qor {
namespace {

ColourSequence foreground_sequence(const TerminalDescription& description, std::uint32_t count,
                                   std::int32_t number) {
    const auto fits = [count](std::int32_t n) {
        return n >= 0 && static_cast<std::uint32_t>(n) < count;
    };
    // With 8 colours, 12 does not fit and becomes 4; with 16 it stays 12. With a count of 0 the
    // lowered number fails the next check too.
    if (number >= 8 && number <= 15 && !fits(number))
        number -= 8;
    if (!fits(number))
        return std::nullopt;
    const auto setaf = description.strings.find("setaf");
    if (setaf == description.strings.end())
        return std::nullopt;
    const std::int32_t parameters[] = {number};
    return expand_capability(setaf->second, parameters);
}

ColourSequence reset_sequence(const TerminalDescription& description) {
    // Presence decides, not success: the first name found is expanded, and its error is returned
    // without trying the next one. No parameters are passed, so a "%p1" in "sgr" reads 0.
    for (const char* name : {"sgr0", "sgr", "op"}) {
        const auto reset = description.strings.find(name);
        if (reset != description.strings.end())
            return expand_capability(reset->second);
    }
    return std::nullopt;
}

}  // namespace

std::uint32_t colour_count(const TerminalDescription& description) {
    const auto colours = description.numbers.find("colors");
    // A count of 0 makes every number fail the range check, so no foreground sequence is produced;
    // the reset does not depend on it.
    if (colours == description.numbers.end() || !description.strings.contains("setaf") ||
        !description.strings.contains("setab")) {
        return 0;
    }
    return colours->second;
}

ColourSequences colour_sequences(const TerminalDescription& description) {
    const std::uint32_t count = colour_count(description);
    ColourSequences sequences;
    for (std::size_t number = 0; number < colour_numbers; ++number) {
        sequences.foreground[number] =
            foreground_sequence(description, count, static_cast<std::int32_t>(number));
    }
    sequences.reset = reset_sequence(description);
    return sequences;
}

TerminalDescription mintty_fallback_description() {
    // "%p1" pushes the colour number and "%d" prints it, so colour 4 expands "setaf" to ESC
    // followed by "[34m".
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
    // This comes before the MSYSCON test, so without a usable TERM the fallback is not reached.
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

std::optional<ColourSequences> terminal_colour_sequences(const TerminfoEnvironment& environment) {
    const std::optional<TerminalDescription> description = terminal_description(environment);
    if (!description)
        return std::nullopt;
    return colour_sequences(*description);
}

}  // namespace qor
