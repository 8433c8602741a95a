// The failed checks of a test: those it went on after (the QOR_EXPECT forms),
// and those whose panic test code caught before it reached the harness (the
// QOR_CHECK forms).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "panic/panic_report.hpp"

namespace qor {

//! How many checks of one test's run failed without ending it, and where the
//! first of them stands. Part of the test's context, so the test's thread and
//! the threads it starts record into it concurrently.
//!
//! A failed QOR_CHECK counts from the moment it fails, like a failed
//! QOR_EXPECT. Its panic then normally reaches the harness (the top of the
//! test's body or of a thread), which deals with it as with any panic and
//! withdraws the count; a check whose panic test code caught stays counted.
class CheckRecord {
  public:
    //! Counts one failed check at `location` that the test went on after.
    void add(const PanicLocation& location);
    //! Counts one failed check at `location` whose panic is starting; returns
    //! the number that `withdraw_panicking` takes it back by.
    std::uint64_t add_panicking(const PanicLocation& location);
    //! Takes back the panicking check `number`: its panic reached the harness.
    //! Taking one back twice, or one never counted, does nothing.
    void withdraw_panicking(std::uint64_t number);
    std::size_t count() const;
    //! The place of the first failed check still counted; nothing while none is.
    std::optional<PanicLocation> first() const;

  private:
    struct Failure {
        std::uint64_t number = 0;
        PanicLocation location;
    };

    mutable std::mutex mutex_;
    std::uint64_t next_number_ = 0;
    std::size_t went_on_count_ = 0;
    std::optional<Failure> first_went_on_;
    //! Panicking checks not taken back yet, oldest first.
    std::vector<Failure> panicking_;
};

//! "{N} check(s) failed": the message of a test that recorded N failed checks.
std::string failed_checks_message(std::size_t count);

//! When the record of the calling thread's test context holds failed checks, panics with
//! `failed_checks_message` located at the first of them; otherwise returns.
//! Called once a test body has returned.
void panic_if_checks_failed();

}  // namespace qor
