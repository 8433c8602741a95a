// Report output on a descriptor, without colour.
#pragma once

#include "core/buffered_sink.hpp"
#include "core/console_output.hpp"

namespace qor {

//! Holds what is appended until `flush`, which writes it to the descriptor
//! with one write-all. The writers flush at the end of every piece of the
//! report they put out, so nothing stays held between two of their operations.
class PlainOutput : public ConsoleOutput {
  public:
    //! Writes to `fd`, which it does not own.
    explicit PlainOutput(int fd) : sink_(fd) {}

    IoStatus append(std::string_view bytes) override;
    IoStatus flush() override;

  private:
    BufferedSink sink_;
};

}  // namespace qor
