// The one way report bytes reach a descriptor: appended to a buffer, then
// written together by a flush, so that the pieces of a report line leave in
// one write.
#pragma once

#include <string>
#include <string_view>

#include "core/io_error.hpp"

namespace qor {

class BufferedSink {
  public:
    //! A sink writing to `fd`, which it does not own.
    explicit BufferedSink(int fd) : fd_(fd) {}

    //! Adds `bytes` to the buffer; nothing is written.
    void append(std::string_view bytes) { buffered_.append(bytes); }
    //! Writes everything buffered to the descriptor with one write-all
    //! (retried on EINTR and short writes), and buffers nothing afterwards,
    //! also when the write fails.
    IoStatus flush();
    int fd() const { return fd_; }

  private:
    int fd_;
    std::string buffered_;
};

}  // namespace qor
