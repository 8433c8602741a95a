#include "supervision/supervised_process.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <fmt/format.h>

#include "core/settings.hpp"

extern char** environ;

namespace qor {
namespace {

// The arguments this process was started with, as the kernel keeps them.
IoResult<std::vector<std::string>> own_arguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof())
        return IoError::custom("Other", "cannot read /proc/self/cmdline");
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\0', start);
        arguments.push_back(bytes.substr(start, end - start));
        start = end == std::string::npos ? bytes.size() : end + 1;
    }
    return arguments;
}

// This process's environment with the channel's setting in place of any it
// holds: the channel's ends, then the child's own descriptors of its output files.
std::vector<std::string> child_environment(int commands_fd, int events_fd, int output_fd,
                                           int error_fd) {
    const std::string prefix = fmt::format("{}=", settings::supervised_channel.name);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            environment.emplace_back(*entry);
    }
    environment.push_back(
        fmt::format("{}{},{},{},{}", prefix, commands_fd, events_fd, output_fd, error_fd));
    return environment;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

void close_both(const int (&fds)[2]) {
    // Closing a descriptor this process just made cannot lose data.
    (void)::close(fds[0]);
    (void)::close(fds[1]);
}

}  // namespace

IoResult<SupervisedProcess> start_supervised_process() {
    IoResult<std::vector<std::string>> arguments = own_arguments();
    if (!arguments)
        return arguments.error();
    IoResult<ChildOutputFiles> output = ChildOutputFiles::create();
    if (!output)
        return output.error();
    int commands[2];
    int events[2];
    if (::pipe2(commands, O_CLOEXEC) == -1)
        return IoError::last_os_error();
    if (::pipe2(events, O_CLOEXEC) == -1) {
        const IoError error = IoError::last_os_error();
        close_both(commands);
        return error;
    }
    const int child_output = output.value().standard_output();
    const int child_error = output.value().standard_error();
    std::vector<std::string> environment =
        child_environment(commands[0], events[1], child_output, child_error);
    const std::vector<char*> argv = pointers_to(*arguments);
    const std::vector<char*> envp = pointers_to(environment);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec. The child, and through it
        // the runners and processes its tests start, ends with this process
        // however it ends: SIGTERM when this thread is gone, which the
        // child's runner supervision passes on to the runners before ending
        // by it. A parent gone already has nobody to report to.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) == -1 || ::getppid() != parent)
            ::_exit(127);
        // The child's ends and its output files stay open across the exec,
        // the parent's ends close.
        for (const int fd : {commands[0], events[1], child_output, child_error}) {
            if (::fcntl(fd, F_SETFD, 0) == -1)
                ::_exit(127);
        }
        if (::dup2(child_output, 1) == -1 || ::dup2(child_error, 2) == -1)
            ::_exit(127);
        ::execve("/proc/self/exe", argv.data(), envp.data());
        ::_exit(127);
    }
    const IoError fork_error = IoError::last_os_error();
    (void)::close(commands[0]);
    (void)::close(events[1]);
    if (pid == -1) {
        (void)::close(commands[1]);
        (void)::close(events[0]);
        return fork_error;
    }
    // The child's end is known from the process, not from the channel,
    // which a process the child forked may hold open long after it.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    SupervisedProcess started{pid, commands[1], events[0], pidfd, std::move(*output)};
    if (pidfd == -1) {
        const IoError error = IoError::last_os_error();
        (void)::kill(pid, SIGKILL);
        (void)finish_supervised_process(started);
        return error;
    }
    return started;
}

IoResult<int> finish_supervised_process(SupervisedProcess& process) {
    for (int* fd : {&process.commands_fd, &process.events_fd, &process.pidfd}) {
        if (*fd != -1)
            (void)::close(*fd);
        *fd = -1;
    }
    int status = 0;
    while (::waitpid(process.pid, &status, 0) == -1) {
        if (errno != EINTR)
            return IoError::last_os_error();
    }
    return status;
}

std::string describe_signal(int signal) {
    const char* name = ::sigabbrev_np(signal);
    if (name == nullptr)
        return fmt::format("signal {}", signal);
    return fmt::format("signal {} (SIG{})", signal, name);
}

std::string describe_killing_signal(int signal) {
    return "the test process was killed by " + describe_signal(signal);
}

std::string describe_process_end_between_tests(int wait_status) {
    if (WIFSIGNALED(wait_status))
        return describe_killing_signal(WTERMSIG(wait_status));
    return fmt::format("the test process exited with status {}", WEXITSTATUS(wait_status));
}

std::string describe_process_end(int wait_status) {
    std::string description = describe_process_end_between_tests(wait_status);
    if (!WIFSIGNALED(wait_status))
        description += " during the test";
    return description;
}

}  // namespace qor
