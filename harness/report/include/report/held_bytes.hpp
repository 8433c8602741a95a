// Bytes written to a descriptor and held there until the next flush, so that
// the pieces of one report line leave in one write.
#pragma once

#include <string>
#include <string_view>

#include "core/io_error.hpp"

namespace qor {

class HeldBytes {
  public:
    explicit HeldBytes(int fd) : fd_(fd) {}

    //! Adds `bytes` to those held.
    void add(std::string_view bytes) { held_.append(bytes); }
    //! Writes everything held to the descriptor with one write-all and holds
    //! nothing afterwards, also when the write fails.
    IoStatus flush();
    int fd() const { return fd_; }

  private:
    int fd_;
    std::string held_;
};

}  // namespace qor
