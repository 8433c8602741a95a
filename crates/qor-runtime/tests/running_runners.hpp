// The runners this process has running, and the passing on of SIGINT, SIGTERM
// and SIGHUP to them: the suite sends the signal on, waits up to 2 s for its
// runners to end, then ends by that same signal.
#pragma once

#include <csignal>

namespace qor_runtime {

//! Installs, once per process, the handlers that pass SIGINT, SIGTERM and
//! SIGHUP on to the listed runners. A signal the suite was started with
//! ignored (nohup, a background job) stays ignored. Panics when an action
//! cannot be read or set.
void pass_termination_signals_to_runners();

//! One runner, from before it is started until it has ended. While it is
//! being started (from construction until `list`), a passed-on signal waits
//! for it to be listed, so that a runner that is already running when the
//! signal comes gets it too; the passed-on signals are blocked in the
//! constructing thread meanwhile, so that wait never runs on the thread it
//! waits for. Once listed, by its pidfd, it gets the signals for as long as
//! this object lives.
class RunningRunner {
  public:
    RunningRunner();
    ~RunningRunner();
    RunningRunner(const RunningRunner&) = delete;
    RunningRunner& operator=(const RunningRunner&) = delete;

    //! Lists the started runner behind `pidfd` and ends the starting window.
    void list(int pidfd);

  private:
    void end_starting();

    int slot_ = -1;
    bool starting_ = true;
    sigset_t previous_mask_{};
};

}  // namespace qor_runtime
