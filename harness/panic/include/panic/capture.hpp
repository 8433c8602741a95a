// Per-test capture of printed output.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qor {

//! A growable byte buffer behind a lock, shared by the test thread, the
//! threads that inherit it, and the run body that copies it out.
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

//! Installs `buffer` (or nothing) as the calling thread's capture; returns the previous one.
SharedCapture set_thread_capture(SharedCapture buffer);

//! The calling thread's installed capture, if any.
const SharedCapture& thread_capture();

//! Appends `text` to the calling thread's capture when one is installed.
//! Returns false when the text must go to the stream instead.
bool capture_print(std::string_view text);

}  // namespace qor
