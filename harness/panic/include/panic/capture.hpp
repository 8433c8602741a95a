// Per-test capture of printed output.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qor {

//! A growable byte buffer behind a lock, shared by the threads of a test
//! (through their test context) and the run body that copies it out.
//!
//! The lock cannot be left poisoned: a panic unwinds through the lock's guard
//! and releases it, so every user reads and writes the buffer in full.
class CaptureBuffer {
  public:
    //! Adds `bytes` at the end in one piece; returns the offset they start at.
    std::size_t append(std::string_view bytes);
    //! A copy of everything appended so far.
    std::string contents() const;
    //! Everything appended so far; the buffer starts over empty.
    std::string take_contents();

  private:
    mutable std::mutex mutex_;
    std::string bytes_;
};

using SharedCapture = std::shared_ptr<CaptureBuffer>;

}  // namespace qor
