// The failed checks a test recorded and went on after (the QOR_EXPECT forms).
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "panic/panic_report.hpp"

namespace qor {

//! How many checks of one test's run failed without stopping it, and where
//! the first of them stands. Part of the test's context, so the test's
//! thread and the threads it starts record into it concurrently.
class CheckRecord {
  public:
    //! Counts one failed check at `location`; the first one's place is kept.
    void add(const PanicLocation& location);
    std::size_t count() const;
    //! The place of the first failed check; nothing while none failed.
    std::optional<PanicLocation> first() const;

  private:
    mutable std::mutex mutex_;
    std::size_t count_ = 0;
    std::optional<PanicLocation> first_;
};

//! "{N} check(s) failed": the message of a test that recorded N failed checks.
std::string failed_checks_message(std::size_t count);

//! When the record of the calling thread's test context holds failed checks, panics with
//! `failed_checks_message` located at the first of them; otherwise returns.
//! Called once a test body has returned.
void panic_if_checks_failed();

}  // namespace qor
