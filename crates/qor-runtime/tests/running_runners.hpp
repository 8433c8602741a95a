// The runners this process has running, and the passing on of SIGINT, SIGTERM
// and SIGHUP to them: the suite sends the signal on, waits up to 2 s for its
// runners to end, then ends by that same signal.
#pragma once

namespace qor_runtime {

//! Installs, once per process, the handlers that pass SIGINT, SIGTERM and
//! SIGHUP on to the listed runners. A signal the suite was started with
//! ignored (nohup, a background job) stays ignored. Panics when an action
//! cannot be read or set.
void pass_termination_signals_to_runners();

//! Lists one running runner, by its pidfd, for as long as it lives.
class RunningRunner {
  public:
    explicit RunningRunner(int pidfd);
    ~RunningRunner();
    RunningRunner(const RunningRunner&) = delete;
    RunningRunner& operator=(const RunningRunner&) = delete;

  private:
    int slot_ = -1;
};

}  // namespace qor_runtime
