// Stack-overflow detection for harness threads.
//
// Construct a ThreadStackGuard first thing on every harness thread and keep
// it alive until the thread ends; the report uses the name that
// set_current_thread_name gave the thread, before or after the guard. When the thread then runs
// into its stack's guard page, the process ends with
//   "\nthread '{name}' ({tid}) has overflowed its stack\nfatal runtime error: stack overflow,
//   aborting\n"
// on standard error and SIGABRT, instead of a silent SIGSEGV. Other
// segmentation and bus faults, and SIGSEGV or SIGBUS sent by a process
// (kill, sigqueue, tgkill), keep their default action: they end the process.
#pragma once

#include <cstddef>

namespace qor {

class ThreadStackGuard {
  public:
    //! Gives the calling thread an alternate signal stack (with a guard page of
    //! its own) and records its stack's guard-page range and thread id.
    //! Installs the fault handler on first use. Panics when the alternate stack
    //! cannot be set up. A thread that already has an alternate stack keeps it.
    ThreadStackGuard();
    ~ThreadStackGuard();
    ThreadStackGuard(const ThreadStackGuard&) = delete;
    ThreadStackGuard& operator=(const ThreadStackGuard&) = delete;

  private:
    void* mapping_ = nullptr;  //!< guard page and alternate stack; null when not ours
};

}  // namespace qor
