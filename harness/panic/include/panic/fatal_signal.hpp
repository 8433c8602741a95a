// Fatal signals of the process (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT):
// the one place where a report of the crash hooks in, the handlers that call
// it, and the pieces every such handler needs. Everything declared here is
// async-signal-safe unless its comment says otherwise.
#pragma once

#include <signal.h>

#include <string_view>

namespace qor {

//! What runs on the faulting thread when a fatal signal arrives, before the
//! process ends by it. Must be async-signal-safe. It may return (the process
//! then ends by the signal) or end the process itself.
using FatalSignalHook = void (*)(int signal, const siginfo_t& info);

//! Installs `hook` (null: none) for every later fatal signal. Not for use in a handler.
void set_fatal_signal_hook(FatalSignalHook hook);

//! Runs the installed hook, if any; called by the handlers of fatal signals.
void run_fatal_signal_hook(int signal, const siginfo_t& info);

//! Aborts the process after the harness has reported why on its own (a
//! panic that cannot unwind, a stack overflow): the hook stays out of it.
[[noreturn]] void abort_after_own_report();

//! Whether abort_after_own_report has been called in this process.
bool abort_is_reported_already();

//! Whether the kernel raised `info`'s signal for a fault of the receiving
//! thread (si_code > 0), rather than a process sending it.
bool raised_by_a_fault(const siginfo_t& info);

//! Puts back the system's default action for `signal`, so that the signal,
//! raised again or left pending, ends the process.
void restore_default_action(int signal);

//! For a handler about to return: makes the signal end the process once it
//! has. A fault happens again by itself; a sent signal is sent again to the
//! calling thread, where it stays blocked until the handler returns.
void end_by_signal_on_return(int signal, const siginfo_t& info);

//! Ends the process by `signal` at once, from any thread and any handler:
//! its default action back, unblocked on the calling thread, raised there.
[[noreturn]] void end_process_by_signal(int signal);

//! Writes `text` to standard error with write(2) alone, waiting out a full
//! non-blocking descriptor; gives up silently on an error (there is no one left to tell).
void write_to_standard_error(std::string_view text);

//! While alive, SIGABRT, SIGFPE and SIGILL run the hook and then end the
//! process by their signal; each only where the process had the default
//! action for it (a sanitizer or the program may handle it on its own).
//! SIGSEGV and SIGBUS reach the hook through the stack-overflow guard's
//! handler. Not for use in a handler.
class FatalSignalHandlers {
  public:
    FatalSignalHandlers();
    //! Puts back the actions that were replaced.
    ~FatalSignalHandlers();
    FatalSignalHandlers(const FatalSignalHandlers&) = delete;
    FatalSignalHandlers& operator=(const FatalSignalHandlers&) = delete;

  private:
    static constexpr int handled[] = {SIGABRT, SIGFPE, SIGILL};
    struct Replaced {
        bool installed = false;
        struct sigaction previous {};
    };
    Replaced replaced_[sizeof handled / sizeof handled[0]];
};

}  // namespace qor
