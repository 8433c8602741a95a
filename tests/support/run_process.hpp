// Running an executable from a test and collecting what it wrote.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor_test {

struct ProcessResult {
    std::string out;     //!< everything written to standard output
    std::string err;     //!< everything written to standard error
    int exit_code = -1;  //!< exit code when it exited normally, else -1
    int signal = 0;      //!< terminating signal, else 0
};

struct ProcessOptions {
    //! Variables to set (a value) or remove (nullopt) on top of the test's environment.
    std::map<std::string, std::optional<std::string>> environment;
    //! Working directory of the child; the test's own when empty.
    std::string working_directory;
    //! Standard descriptors (0, 1, 2) the child starts with closed.
    std::vector<int> closed_descriptors;
    //! When set, the child leads a process group of its own, and as soon as the
    //! standard output read so far satisfies this, the whole group is killed
    //! (SIGKILL): for programs that would otherwise never end.
    std::function<bool(const std::string&)> stop_when;
    //! When set, the child's standard output and error are non-blocking pipes
    //! (as some log collectors hand them out) that the test reads slowly, a
    //! few KiB at a time after a pause: the child meets full pipes.
    bool slow_nonblocking_reader = false;
};

//! Runs `path` with `arguments` (argv[0] is `path`), standard input from /dev/null,
//! and waits for it. Throws std::runtime_error when it cannot be started.
ProcessResult run_process(const std::string& path, const std::vector<std::string>& arguments,
                          const ProcessOptions& options = {});

//! `options` with QOR_BACKTRACE and QOR_TEST_NOCAPTURE removed from the child's
//! environment unless `options` sets them itself: reports then take their
//! default form whatever the environment the tests run in holds.
ProcessOptions clean_environment(ProcessOptions options = {});

//! run_process in clean_environment(options).
ProcessResult run_in_clean_environment(const std::string& path,
                                       const std::vector<std::string>& arguments,
                                       ProcessOptions options = {});

//! run_in_clean_environment(path, arguments, options) with the address space
//! limited to `kib` KiB (`ulimit -v`).
ProcessResult run_with_address_space_limit(const std::string& path,
                                           const std::vector<std::string>& arguments, long kib,
                                           ProcessOptions options = {});

//! A fresh empty directory under the system's temporary directory, removed on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

//! A process left running while the test goes on, for tests that signal it:
//! standard input from /dev/null, standard output and error into files.
//! Only `options.environment` applies.
class BackgroundProcess {
  public:
    //! Throws std::runtime_error when it cannot be started.
    BackgroundProcess(const std::string& path, const std::vector<std::string>& arguments,
                      const ProcessOptions& options = {});
    //! Kills and reaps the process when the test has not waited for it.
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    int pid() const { return pid_; }
    //! What it has written to standard output so far.
    std::string output_so_far() const;
    //! Waits until it ends; what it wrote and how it ended.
    ProcessResult wait();

  private:
    TempDir output_;
    int pid_ = -1;
};

//! Runs `path` with `arguments`, standard input from /dev/null, standard
//! output on the caller's `stdout_fd` (a pipe nobody reads, a pipe whose
//! reader is gone, /dev/full), standard error into a file, and waits for it.
//! The result's `out` stays empty. Throws std::runtime_error when it cannot
//! be started or waited for.
ProcessResult run_with_standard_output_on(int stdout_fd, const std::string& path,
                                          const std::vector<std::string>& arguments,
                                          const ProcessOptions& options = {});

//! The whole content of a file; empty when it does not exist.
std::string read_file(const std::string& path);

}  // namespace qor_test
