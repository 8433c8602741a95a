// A test that reaches std::terminate (an exception thrown through a noexcept
// function, a std::thread destroyed while joinable) would end the process
// with only the C++ runtime's line: its captured output lost and no test
// named. While a run is in progress, std::terminate instead writes the
// calling thread's captured output to standard output, then
//   "error: test `NAME` called std::terminate: REASON\n"
// to standard error, and aborts. NAME is the test the calling thread works
// for (threads a test starts count as the test's); REASON names the
// exception in flight ("exception of type `T`", then ": " and what() for a
// std::exception) or says there is none.
#pragma once

#include <exception>

namespace qor {

class TerminateDuringRunGuard {
  public:
    //! Installs the run's terminate handler.
    TerminateDuringRunGuard();
    //! Puts back the handler that was installed before.
    ~TerminateDuringRunGuard();
    TerminateDuringRunGuard(const TerminateDuringRunGuard&) = delete;
    TerminateDuringRunGuard& operator=(const TerminateDuringRunGuard&) = delete;

  private:
    std::terminate_handler previous_;
};

}  // namespace qor
