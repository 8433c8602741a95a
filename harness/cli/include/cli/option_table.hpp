// The options of the command line, declared once: the scanner, the duplicate
// check, the settling steps and the help screen all read this table.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace qor {

//! Every option, in the order of the table (which is also the help screen's order).
enum class OptionId : std::size_t {
    include_ignored,
    ignored,
    force_run_in_process,
    exclude_should_panic,
    test,
    bench,
    list,
    fail_fast,
    help,
    logfile,
    no_capture,
    test_threads,
    skip,
    quiet,
    exact,
    color,
    format,
    show_output,
    unstable_flags,
    report_time,
    ensure_time,
    shuffle,
    shuffle_seed,
    nocapture,
};

inline constexpr std::size_t option_count = static_cast<std::size_t>(OptionId::nocapture) + 1;

enum class OptionKind {
    flag,        //!< takes no value
    value,       //!< takes exactly one value
    repeatable,  //!< takes one value per occurrence and may be given any number of times
};

enum class Stability {
    stable,
    unstable,  //!< refused unless `-Z unstable-options` is given
};

enum class HelpVisibility { shown, hidden };

struct OptionSpec {
    OptionId id;
    char letter;                 //!< '\0' when the option has no short form
    std::string_view long_name;  //!< empty when the option has no long form
    std::string_view value_hint;
    OptionKind kind;
    Stability stability;
    HelpVisibility visibility;
    //! One or more lines separated by line feeds; laid out by the help screen.
    std::string description;

    bool takes_value() const { return kind != OptionKind::flag; }
    bool is_unstable() const { return stability == Stability::unstable; }
    //! The name used in messages: the long name, else the letter.
    std::string display_name() const;
};

//! All options in table order; `option_table()[i].id` is the i-th `OptionId`.
std::span<const OptionSpec> option_table();

const OptionSpec& option_spec(OptionId id);

//! The option with this long name, or nullptr.
const OptionSpec* find_long_option(std::string_view name);

//! The option with this letter, or nullptr.
const OptionSpec* find_short_option(char letter);

}  // namespace qor
