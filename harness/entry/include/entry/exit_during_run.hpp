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
// Such an exit also removes the report file's partial document, which no one
// will complete.
#pragma once

#include <string>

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

//! While alive, an exit() during the run also removes the file at `path`:
//! the report file's document while it is written, so that such an exit
//! leaves neither a partial document nor a stray file beside the final path.
class PartialFileRemovedOnExit {
  public:
    explicit PartialFileRemovedOnExit(std::string path);
    ~PartialFileRemovedOnExit();
    PartialFileRemovedOnExit(const PartialFileRemovedOnExit&) = delete;
    PartialFileRemovedOnExit& operator=(const PartialFileRemovedOnExit&) = delete;

  private:
    std::string path_;
};

}  // namespace qor
