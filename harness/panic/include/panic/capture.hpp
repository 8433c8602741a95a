// Per-test capture of printed output.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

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

    //! The bytes appended so far, readable while the view holds the lock.
    class LockedView {
      public:
        //! Whether the lock was free: otherwise there are no bytes to read.
        explicit operator bool() const { return lock_.owns_lock(); }
        std::string_view bytes() const { return bytes_; }

      private:
        friend class CaptureBuffer;
        LockedView(std::unique_lock<std::mutex> lock, std::string_view bytes)
            : lock_(std::move(lock)), bytes_(bytes) {}
        std::unique_lock<std::mutex> lock_;
        std::string_view bytes_;
    };
    //! The bytes so far under the buffer's lock when the lock is free at once;
    //! an empty view otherwise (the thread that holds it may be the one that
    //! crashed). Allocates nothing and never waits: for a fatal-signal handler.
    LockedView try_view() const;

  private:
    mutable std::mutex mutex_;
    std::string bytes_;
};

using SharedCapture = std::shared_ptr<CaptureBuffer>;

}  // namespace qor
