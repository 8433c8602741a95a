// Standard output as report writers see it: a byte sink that may set colours.
#pragma once

#include <string_view>

#include "core/io_error.hpp"

namespace qor {

//! Terminal colour numbers used by the reports.
enum class Colour : int { red = 1, green = 2, yellow = 3, cyan = 6 };

class ConsoleOutput {
  public:
    virtual ~ConsoleOutput() = default;

    //! Writes all of `bytes`.
    virtual IoStatus write_all(std::string_view bytes) = 0;
    //! Pushes written bytes to their destination.
    virtual IoStatus flush() = 0;
    //! Whether colour sequences can be written (a terminal with a description).
    virtual bool supports_colour() const { return false; }
    //! Writes the sequence that sets the foreground colour; true when something was written.
    virtual IoResult<bool> set_foreground(Colour /*colour*/) { return false; }
    //! Writes the sequence that resets colour and attributes; true when something was written.
    virtual IoResult<bool> reset_colour() { return false; }
};

}  // namespace qor
