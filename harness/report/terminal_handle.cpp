/*
 * Puts text and colour sequences into one sink, so a colour change keeps its place among the
 * surrounding bytes until flush.
 */
#include "report/terminal_handle.hpp"

#include <variant>

namespace qor {

TerminalHandle::TerminalHandle(ColourSequences sequences, int fd)
    : sequences_(std::move(sequences)), sink_(fd) {}

IoStatus TerminalHandle::append(std::string_view bytes) {
    sink_.append(bytes);
    return {};
}

IoStatus TerminalHandle::flush() {
    return sink_.flush();
}

IoResult<bool> TerminalHandle::set_foreground(Colour colour) {
    const auto number = static_cast<std::size_t>(colour);
    // Keeps the index in range; a colour without an entry counts as unavailable.
    if (number >= sequences_.foreground.size())
        return false;
    return hold_sequence(sequences_.foreground[number]);
}

IoResult<bool> TerminalHandle::reset_colour() {
    return hold_sequence(sequences_.reset);
}

// False means there is no sequence and nothing was added; a sequence that could not be expanded is
// an error instead.
IoResult<bool> TerminalHandle::hold_sequence(const ColourSequence& sequence) {
    if (!sequence)
        return false;
    if (const auto* error = std::get_if<ExpansionError>(&*sequence))
        return IoError::custom("InvalidData", error->text);
    sink_.append(std::get<std::string>(*sequence));
    return true;
}

}  // namespace qor
