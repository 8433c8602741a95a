// The colour sequences of a terminal, expanded once from its description:
// the one thing the reports take from the terminal database.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "terminfo/capability_expansion.hpp"
#include "terminfo/terminfo_description.hpp"
#include "terminfo/terminfo_search.hpp"

namespace qor {

//! One sequence: the expanded bytes, the error that stopped its expansion,
//! or nothing when the terminal has no such sequence.
using ColourSequence = std::optional<Expansion>;

//! How many foreground colours a sequence is chosen for: 0 to 7 and their
//! bright forms 8 to 15.
inline constexpr std::size_t colour_numbers = 16;

struct ColourSequences {
    //! The sequence that sets foreground colour n, by n.
    std::array<ColourSequence, colour_numbers> foreground;
    //! The sequence that resets colour and attributes.
    ColourSequence reset;
};

//! The "colors" number when "setaf", "setab" and "colors" are all present, else 0.
std::uint32_t colour_count(const TerminalDescription& description);

//! The sequences of `description`: "setaf" expanded with each colour number,
//! a bright colour (8 to 15) the terminal lacks as its basic form, nothing
//! for a colour still beyond `colour_count`; the reset is the first of
//! "sgr0", "sgr" and "op" that the terminal has.
ColourSequences colour_sequences(const TerminalDescription& description);

//! Colours for mintty under MSYS, used when its TERM has no database entry.
TerminalDescription mintty_fallback_description();

//! The description of the terminal TERM names: the database entry when one is
//! found and usable, else the mintty fallback when MSYSCON is "mintty.exe",
//! else nothing. A missing or unusable entry is not an error: output is plain.
std::optional<TerminalDescription> terminal_description(const TerminfoEnvironment& environment);

//! The colour sequences of the terminal `environment` describes; nothing when
//! it describes none.
std::optional<ColourSequences> terminal_colour_sequences(const TerminfoEnvironment& environment);

}  // namespace qor
