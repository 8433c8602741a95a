// Standard output as report writers see it: bytes appended, then written by
// a flush, with colour sequences where the output can show them.
#pragma once

#include <string_view>

#include "core/io_error.hpp"

namespace qor {

//! Terminal colour numbers used by the reports.
enum class Colour : int { red = 1, green = 2, yellow = 3, cyan = 6 };

class ConsoleOutput {
  public:
    virtual ~ConsoleOutput() = default;

    //! Appends `bytes`; they reach the destination at the next `flush` at
    //! the latest. The report outputs only buffer here and never fail; an
    //! error is possible only from an output that writes at once.
    virtual IoStatus append(std::string_view bytes) = 0;
    //! Writes everything appended since the last flush to the destination.
    virtual IoStatus flush() = 0;
    //! Whether colour sequences can be appended (a terminal with a description).
    virtual bool supports_colour() const { return false; }
    //! Appends the sequence chosen, when the output was opened, to set the
    //! foreground colour; true when something was appended.
    virtual IoResult<bool> set_foreground(Colour /*colour*/) { return false; }
    //! Appends the sequence that resets colour and attributes; true when something was appended.
    virtual IoResult<bool> reset_colour() { return false; }
};

}  // namespace qor
