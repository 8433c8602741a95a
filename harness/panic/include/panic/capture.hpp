// Per-test capture of printed output.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "core/captured_bytes.hpp"

namespace qor {

//! What a capture held when it was taken: the bytes kept, and how many
//! printed bytes were dropped after them for want of memory.
struct TakenCapture {
    CapturedBytes kept;
    std::size_t dropped = 0;
};

//! A growable byte buffer behind a lock, shared by the threads of a test
//! (through their test context) and the run body that takes it out.
//!
//! The lock cannot be left poisoned: a panic unwinds through the lock's guard
//! and releases it, so every user reads and writes the buffer in full.
class CaptureBuffer {
  public:
    //! Adds `bytes` at the end in one piece; returns the offset they start at.
    //! When the system has no memory for them they are dropped and counted,
    //! and so is everything appended after them until the buffer is taken:
    //! what is kept is always a beginning of what was printed.
    std::size_t append(std::string_view bytes);
    //! A copy of everything kept so far.
    std::string contents() const;
    //! Calls `read` with everything kept so far, without copying it, while
    //! holding the lock (so `read` must not print into this buffer).
    void read_contents(const std::function<void(std::string_view)>& read) const;
    //! Everything kept so far (without copying) and the count of bytes
    //! dropped; the buffer starts over empty.
    TakenCapture take_contents();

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
    CapturedBytes bytes_;
    std::size_t dropped_ = 0;
};

using SharedCapture = std::shared_ptr<CaptureBuffer>;

}  // namespace qor
