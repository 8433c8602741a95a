#include "runner_launch.hpp"

#include <sys/wait.h>

#include <array>
#include <chrono>
#include <csignal>
#include <optional>

#include <fmt/format.h>

#include "card_lock.hpp"
#include "qor/os_error.hpp"
#include "qor/panic.hpp"
#include "qor/print.hpp"
#include "qor/report_output.hpp"
#include "runner_process.hpp"
#include "running_runners.hpp"
#include "start_signal_state.hpp"
#include "suite_settings.hpp"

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

constexpr std::chrono::seconds term_to_kill_grace{5};

[[noreturn]] void fail_launch(std::string_view launch_message, int error) {
    QOR_PANIC("{}: {}", launch_message, qor::describe_os_error(error));
}

// Ends a runner that has outrun `limit`: SIGTERM (with SIGCONT, so that a
// stopped runner acts on it), then SIGKILL after the grace period. Says so in
// the test's output first; returns the wait status.
int end_overdue_runner(RunnerProcess& process, std::chrono::seconds limit,
                       std::string_view launch_message) {
    qor::println("timed out after {} s", limit.count());
    for (const int signal : {SIGTERM, SIGCONT}) {
        if (const int error = process.send(signal))
            fail_launch(launch_message, error);
    }
    bool ended = false;
    if (const int error = process.wait_for_end(term_to_kill_grace, ended))
        fail_launch(launch_message, error);
    if (!ended) {
        if (const int error = process.send(SIGKILL))
            fail_launch(launch_message, error);
    }
    int wait_status = 0;
    if (const int error = process.reap(wait_status))
        fail_launch(launch_message, error);
    return wait_status;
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
    const std::optional<std::chrono::seconds> limit = runner_time_limit();
    RunnerCommand command{runner_path(runner), runner_environment(settings),
                          qor::report_owns_standard_output(), -1, signals_ignored_at_start()};
    pass_termination_signals_to_runners();

    CardLock card;
    if (const std::optional<std::string> failure = card.acquire(card_lock_path()))
        QOR_PANIC("{}: {}", launch_message, *failure);
    // The runner holds the lock too, so the card stays locked until the runner
    // is gone even when this process ends first (killed, or done waiting).
    command.inherited_fd = card.fd();
    RunnerProcess process;
    // Made before the start and ended before the process (whose pidfd it lists).
    RunningRunner listed;
    if (const int error = process.start(command))
        fail_launch(launch_message, error);
    listed.list(process.pidfd());

    int wait_status = 0;
    bool ended = true;
    if (limit) {
        if (const int error = process.wait_for_end(*limit, ended))
            fail_launch(launch_message, error);
    }
    if (!ended) {
        wait_status = end_overdue_runner(process, *limit, launch_message);
        QOR_PANIC("{}: {}", launch_message, status_text(wait_status));
    }
    if (const int error = process.reap(wait_status))
        fail_launch(launch_message, error);
    if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0)
        return;
    QOR_PANIC("{}", replace_status(failure_message, status_text(wait_status)));
}

}  // namespace qor_runtime
