// One runner process: started with a clean signal state and tied to the
// suite's life, then signalled, waited for and reaped through its pidfd.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <chrono>
#include <string>
#include <vector>

namespace qor_runtime {

//! Everything the start needs, prepared before the process is cloned: the
//! child may then only make async-signal-safe calls.
struct RunnerCommand {
    std::string path;
    //! NAME=VALUE entries of the runner's environment.
    std::vector<std::string> environment;
    //! The runner's standard output goes to the suite's standard error.
    bool output_to_standard_error = false;
    //! A descriptor the runner keeps open (the card's lock), -1 for none.
    int inherited_fd = -1;
    //! Signals the runner starts with ignored; every other one starts at its default.
    sigset_t ignored_signals{};
};

//! Sends `signal` to the process behind `pidfd`; async-signal-safe. Returns 0
//! or the OS error number (ESRCH once the process has ended).
int send_through_pidfd(int pidfd, int signal);

class RunnerProcess {
  public:
    RunnerProcess() = default;
    //! A runner still unreaped (a panic left it) is killed and reaped; the pidfd is closed.
    ~RunnerProcess();
    RunnerProcess(const RunnerProcess&) = delete;
    RunnerProcess& operator=(const RunnerProcess&) = delete;

    //! Starts `command` with only its path as argument, the command's ignored
    //! signals ignored and every other signal at its default action, an empty
    //! signal mask, the inherited descriptor open across the exec, and SIGKILL due when the calling
    //! thread ends (so the calling thread must wait for it). Returns 0, or the
    //! OS error number of the clone or of a step in the child (exec included).
    int start(const RunnerCommand& command);

    //! The runner's pidfd once started; it stays open until destruction.
    int pidfd() const { return pidfd_; }

    //! Waits until the runner has ended or `within` has passed; sets `ended`.
    //! Returns 0 or the OS error number of the wait.
    int wait_for_end(std::chrono::milliseconds within, bool& ended) const;

    //! Sends `signal`; a runner that has ended already counts as signalled.
    //! Returns 0 or the OS error number.
    int send(int signal) const;

    //! Waits until the runner has ended and collects its wait status.
    //! Returns 0 or the OS error number.
    int reap(int& wait_status);

  private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

}  // namespace qor_runtime
