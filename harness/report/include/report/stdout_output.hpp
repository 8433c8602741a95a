// Standard output as a plain byte stream, without colour.
#pragma once

#include "core/console_output.hpp"
#include "report/held_bytes.hpp"

namespace qor {

//! Holds what is written until `flush`, which hands it to descriptor 1 with
//! one write-all. The writers flush at the end of every piece of the report
//! they write, so nothing stays held between two of their operations.
class StdoutOutput : public ConsoleOutput {
  public:
    IoStatus write_all(std::string_view bytes) override;
    IoStatus flush() override;

  private:
    HeldBytes held_{1};
};

}  // namespace qor
