// Standard output together with the terminal's description: text and colour
// sequences are held until flushed, then written in one piece; colours use
// the description's capabilities.
#pragma once

#include <cstdint>
#include <span>

#include "core/console_output.hpp"
#include "report/held_bytes.hpp"
#include "report/terminfo_description.hpp"

namespace qor {

class TerminalHandle : public ConsoleOutput {
  public:
    //! Writes to `fd` (standard output unless a test says otherwise).
    explicit TerminalHandle(TerminalDescription description, int fd = 1);

    IoStatus write_all(std::string_view bytes) override;
    //! Writes everything held since the last flush, text and colour sequences
    //! in their order, with one write-all.
    IoStatus flush() override;
    bool supports_colour() const override { return true; }

    //! Writes "setaf" expanded with the colour. A bright colour (8 to 15) the
    //! terminal lacks becomes its basic form; a colour still beyond
    //! `colour_count` writes nothing. A failed expansion is an `InvalidData` error.
    IoResult<bool> set_foreground(Colour colour) override;
    //! Writes the first of "sgr0", "sgr" and "op" that the terminal has.
    IoResult<bool> reset_colour() override;

    const TerminalDescription& description() const { return description_; }
    //! The "colors" number when "setaf", "setab" and "colors" are all present, else 0.
    std::uint32_t colour_count() const { return colour_count_; }

  private:
    IoResult<bool> write_capability(std::string_view capability,
                                    std::span<const std::int32_t> parameters);

    TerminalDescription description_;
    std::uint32_t colour_count_ = 0;
    HeldBytes held_;
};

}  // namespace qor
