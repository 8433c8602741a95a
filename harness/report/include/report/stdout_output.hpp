// Standard output as a plain byte stream, without colour.
#pragma once

#include "core/console_output.hpp"

namespace qor {

//! Writes straight to descriptor 1 with a write-all; there is no buffer to flush.
class StdoutOutput : public ConsoleOutput {
  public:
    IoStatus write_all(std::string_view bytes) override;
    IoStatus flush() override { return {}; }
};

}  // namespace qor
