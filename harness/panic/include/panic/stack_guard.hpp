// Stack-overflow detection for harness threads.
//
// Construct a ThreadStackGuard first thing on every harness thread and keep
// it alive until the thread ends; the report uses the name that
// set_current_thread_name gave the thread, before or after the guard. When the thread then runs
// into its stack's guard page, the process ends with
//   "\nthread '{name}' ({tid}) has overflowed its stack\nfatal runtime error: stack overflow,
//   aborting\n"
// on standard error and SIGABRT, instead of a silent SIGSEGV. Other
// segmentation and bus faults run the fatal-signal hook (fatal_signal.hpp),
// then end the process by their signal; SIGSEGV or SIGBUS sent by a process
// (kill, sigqueue, tgkill) run the hook as well and end the process the same way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor {

//! Room for the fault handler, which formats one number and writes a few
//! pieces, or runs the crash report's hook (fatal_signal.hpp): a few writes
//! and a walk of the stack into a buffer prepared beforehand.
constexpr std::size_t alternate_stack_size = 64 * 1024;

//! A thread stack whose layout its creator knows: the range an overflow runs
//! into, and an alternate stack (guarded below) that stays mapped until the
//! thread has ended.
struct KnownThreadStack {
    std::uintptr_t guard_start = 0;
    std::uintptr_t guard_end = 0;  //!< exclusive
    void* alternate_stack = nullptr;
    std::size_t alternate_size = 0;
};

class ThreadStackGuard {
  public:
    //! Gives the calling thread an alternate signal stack (with a guard page of
    //! its own) and records its stack's guard-page range.
    //! Installs the fault handler on first use. Panics when the alternate stack
    //! cannot be set up. A thread that already has an alternate stack keeps it.
    ThreadStackGuard();
    //! Guards a new thread whose stack is `stack`: installs its alternate
    //! stack (unless the thread has one already, which it keeps) and records
    //! its guard range, reading nothing from the system.
    //! Both stay in place until the thread ends, which the stack outlives.
    explicit ThreadStackGuard(const KnownThreadStack& stack);
    ~ThreadStackGuard();
    ThreadStackGuard(const ThreadStackGuard&) = delete;
    ThreadStackGuard& operator=(const ThreadStackGuard&) = delete;

  private:
    void* mapping_ = nullptr;  //!< guard page and alternate stack; null when not ours
};

}  // namespace qor
