// Stack-overflow detection for harness threads.
#pragma once

namespace qor {

//! Gives the calling thread an alternate signal stack and records its
//! guard-page range, name and thread id, so that an overflow is reported
//! instead of ending the process silently. Undone on destruction.
class ThreadStackGuard {
public:
    ThreadStackGuard();
    ~ThreadStackGuard();
    ThreadStackGuard(const ThreadStackGuard&) = delete;
    ThreadStackGuard& operator=(const ThreadStackGuard&) = delete;
};

}  // namespace qor
