// A test that ends the process through exit() or quick_exit() would end the
// run with the status it chose, often 0 for a run that failed. While a run is
// in progress, such an exit instead writes
//   "error: test `NAME` called exit(STATUS) during the run\n"
// (quick_exit(STATUS) for quick_exit) to standard error and ends the process
// with status 101; the report stops there. NAME is the test the calling
// thread works for (threads a test starts count as the test's); a thread that
// works for no test is not named:
//   "error: exit(STATUS) called during the run\n".
// _exit and _Exit end the process at once, with no handler to see them, and
// exit() or quick_exit() in a child process that a test forks end the child.
#pragma once

namespace qor {

class ExitDuringRunGuard {
  public:
    //! Marks the run in progress; the first guard of the process registers
    //! the exit and quick_exit handlers (a panic if the system refuses).
    ExitDuringRunGuard();
    //! Marks the run over: exits from here on end the process as asked.
    ~ExitDuringRunGuard();
    ExitDuringRunGuard(const ExitDuringRunGuard&) = delete;
    ExitDuringRunGuard& operator=(const ExitDuringRunGuard&) = delete;
};

}  // namespace qor
