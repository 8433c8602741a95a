// The supervising process's side of termination signals: while a supervised
// run lasts, SIGINT, SIGTERM and SIGHUP sent to the suite go on, as they are,
// to the test process, whose runners get them in turn; the suite then ends
// by the same signal once the test process has ended.
#pragma once

#include <sys/types.h>

#include <array>
#include <csignal>
#include <optional>

#include "core/io_error.hpp"

namespace qor {

class TerminationForwarding {
  public:
    //! Installs the handlers; a signal the suite was started with ignored
    //! (nohup, a background job) stays ignored. Only one may exist at a time.
    static IoResult<TerminationForwarding> install();
    TerminationForwarding(TerminationForwarding&& other) noexcept;
    TerminationForwarding& operator=(TerminationForwarding&&) = delete;
    TerminationForwarding(const TerminationForwarding&) = delete;
    TerminationForwarding& operator=(const TerminationForwarding&) = delete;
    //! Puts the earlier actions back.
    ~TerminationForwarding();

    //! The test process that gets the signals from now on (-1: none). A
    //! signal that came before it was named is passed on now.
    void set_child(pid_t child);
    //! The first termination signal received, if any.
    std::optional<int> received() const;
    //! Ends this process by the received signal, with its default action.
    [[noreturn]] void end_by_received_signal();

  private:
    TerminationForwarding() = default;

    std::array<struct sigaction, 3> previous_{};
    bool installed_ = false;
};

}  // namespace qor
