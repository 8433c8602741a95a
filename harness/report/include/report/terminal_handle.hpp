// Standard output together with the terminal's colour sequences: text and
// colour sequences are appended to one buffered sink and written in one
// piece by a flush.
#pragma once

#include "core/buffered_sink.hpp"
#include "core/console_output.hpp"
#include "terminfo/colour_sequences.hpp"

namespace qor {

class TerminalHandle : public ConsoleOutput {
  public:
    //! Writes to `fd`, which it does not own, with the sequences chosen from
    //! the terminal's description when it was opened.
    TerminalHandle(ColourSequences sequences, int fd);

    //! Holds `bytes` until the next flush; never fails.
    IoStatus append(std::string_view bytes) override;
    //! Writes everything held since the last flush, text and colour sequences
    //! in their order, with one write-all.
    IoStatus flush() override;
    bool supports_colour() const override { return true; }

    //! Holds the sequence that sets `colour`; nothing when the terminal has
    //! none for it. A sequence whose expansion failed is an `InvalidData`
    //! error, and what is already held stays held for the next flush.
    IoResult<bool> set_foreground(Colour colour) override;
    //! Holds the reset sequence, as `set_foreground` does.
    IoResult<bool> reset_colour() override;

  private:
    IoResult<bool> hold_sequence(const ColourSequence& sequence);

    ColourSequences sequences_;
    BufferedSink sink_;
};

}  // namespace qor
