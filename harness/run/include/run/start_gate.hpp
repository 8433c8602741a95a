// Holds a new test thread back, before its body, until the run loop lets it
// go. The loop starts a test's thread first and writes out its report after:
// a reader of the report woken by that write before the thread exists would
// take the processor the new thread should get, and leave another idle. The
// gate keeps the report's rule all the same: what precedes a test in the
// report is out before its body runs.
#pragma once

#include <atomic>
#include <cstdint>

namespace qor {

class StartGate {
  public:
    //! Lets the thread go; wakes it only when it is already asleep.
    void open();
    //! Returns once `open` has been called: at once when it has, after a
    //! short spin when it comes soon, else asleep until it comes.
    void wait_until_open();

  private:
    //! closed, open, or closed with the thread asleep on it; a futex word.
    std::atomic<std::uint32_t> state_{0};
};

}  // namespace qor
