#include "runner_launch.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fmt/format.h>

#include "qor/os_error.hpp"
#include "qor/panic.hpp"

extern char** environ;

namespace qor_runtime {
namespace {

constexpr std::array<std::string_view, 32> signal_names = {
    "",          "SIGHUP",  "SIGINT",    "SIGQUIT", "SIGILL",   "SIGTRAP", "SIGABRT", "SIGBUS",
    "SIGFPE",    "SIGKILL", "SIGUSR1",   "SIGSEGV", "SIGUSR2",  "SIGPIPE", "SIGALRM", "SIGTERM",
    "SIGSTKFLT", "SIGCHLD", "SIGCONT",   "SIGSTOP", "SIGTSTP",  "SIGTTIN", "SIGTTOU", "SIGURG",
    "SIGXCPU",   "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGIO",   "SIGPWR",  "SIGSYS",
};

bool names_variable(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

// The suite's environment at this moment with the settings applied in order:
// a setting replaces a variable of the same name, others pass through.
std::vector<std::string> runner_environment(const std::vector<Setting>& settings) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    for (const Setting& setting : settings) {
        const std::string_view name = setting.first;
        std::erase_if(entries,
                      [name](const std::string& entry) { return names_variable(entry, name); });
        entries.push_back(fmt::format("{}={}", name, setting.second));
    }
    return entries;
}

class SpawnAttributes {
  public:
    SpawnAttributes() { error_ = ::posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes() {
        if (error_ == 0)
            ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    // The suite ignores SIGPIPE; the runner gets the default action back.
    int reset_sigpipe() {
        if (error_ != 0)
            return error_;
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        if (const int error = ::posix_spawnattr_setsigdefault(&attributes_, &defaults))
            return error;
        return ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
    }
    const posix_spawnattr_t* get() const { return &attributes_; }

  private:
    posix_spawnattr_t attributes_{};
    int error_ = 0;
};

// Starts the runner and waits for it; returns the wait status or the error number.
int spawn_and_wait(const std::string& path, const std::vector<Setting>& settings,
                   int& wait_status) {
    std::vector<std::string> environment = runner_environment(settings);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string argv0 = path;
    std::array<char*, 2> argv = {argv0.data(), nullptr};

    SpawnAttributes attributes;
    if (const int error = attributes.reset_sigpipe())
        return error;
    pid_t child = 0;
    if (const int error = ::posix_spawn(&child, path.c_str(), nullptr, attributes.get(),
                                        argv.data(), envp.data())) {
        return error;
    }
    while (::waitpid(child, &wait_status, 0) == -1) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

std::string replace_status(std::string_view failure_message, std::string_view status) {
    std::string message(failure_message);
    const std::size_t at = message.find("{status}");
    if (at != std::string::npos)
        message.replace(at, 8, status);
    return message;
}

}  // namespace

std::string runner_path(std::string_view runner) {
    return fmt::format("{}/{}", QOR_RUNNER_DIR, runner);
}

std::string status_text(int wait_status) {
    if (WIFEXITED(wait_status))
        return fmt::format("exit status: {}", WEXITSTATUS(wait_status));
    const int signal = WTERMSIG(wait_status);
    std::string text = fmt::format("signal: {}", signal);
    if (signal >= 1 && signal <= 31)
        text += fmt::format(" ({})", signal_names[static_cast<std::size_t>(signal)]);
    if (WCOREDUMP(wait_status))
        text += " (core dumped)";
    return text;
}

void launch_and_check(std::string_view runner, const std::vector<Setting>& settings,
                      std::string_view launch_message, std::string_view failure_message) {
    int wait_status = 0;
    if (const int error = spawn_and_wait(runner_path(runner), settings, wait_status)) {
        QOR_PANIC("{}: {}", launch_message, qor::describe_os_error(error));
    }
    if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0)
        return;
    QOR_PANIC("{}", replace_status(failure_message, status_text(wait_status)));
}

}  // namespace qor_runtime
