// A simulated Q760 runner. It reads the settings its real counterpart reads,
// checks their values, says on standard output what it would have done, and
// exits 0. Tests steer it through QOR_SIM_* variables:
//   QOR_SIM_EXIT        exit with this code instead of 0
//   QOR_SIM_SIGNAL      end by this signal, after printing its line
//   QOR_SIM_FAIL_SEEDS  comma-separated seed texts for which qor-randomized-e2e exits 1
//   QOR_SIM_DELAY_MS    sleep this many milliseconds first
//   QOR_SIM_LOG         append one line per launch to this file:
//                       "<runner> argc=<n> sigpipe=<default|ignored>" and every
//                       QOR_HOST_TEST_* / QOR_RANDOM_SEED variable as NAME=VALUE, sorted by name
//   QOR_SIM_TRACE       append "start <runner> pid=<pid> ns=<t>" first and
//                       "end <runner> pid=<pid> ns=<t>" last to this file, t on
//                       the system's monotonic clock; SIGINT, SIGTERM and SIGHUP,
//                       unless started ignored, append "signal <runner> pid=<pid>
//                       ns=<t> signal=<n>" and then end the runner by that signal
//   QOR_SIM_SIGNAL_STATE  append "<runner> blocked=<list> ignored=<list> handled=<list>"
//                       to this file as the runner starts: the signal numbers
//                       blocked, ignored and caught, comma-separated, or "none"
//   QOR_SIM_IGNORE_SIGTERM  "1": ignore SIGTERM (after the trace's handlers)
//   QOR_SIM_STOP        "1": stop itself with SIGSTOP after the start line
//   QOR_SIM_MEMORY_MB   fill this many MiB of memory first: the runner's end,
//                       by any cause, then takes a while (the memory is freed)
//   QOR_SIM_PEER_PID    right after the start line, append "peer pid=<pid>
//                       running=<yes|no>" to the QOR_SIM_TRACE file: whether
//                       that process (another runner) still runs, that is
//                       still holds open files
#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr std::string_view runner_name = QOR_SIM_RUNNER;

std::optional<std::string_view> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string_view(value);
}

[[noreturn]] void bad_value(std::string_view name, std::string_view value) {
    std::fprintf(stderr, "%.*s: %.*s is not a number: '%.*s'\n",
                 static_cast<int>(runner_name.size()), runner_name.data(),
                 static_cast<int>(name.size()), name.data(), static_cast<int>(value.size()),
                 value.data());
    std::exit(2);
}

// A number in the given base, all of `text`; a bad value ends the runner with code 2.
unsigned long long number(std::string_view name, std::string_view text, int base = 10) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        bad_value(name, text);
    return value;
}

std::optional<unsigned long long> number_setting(const char* name) {
    const auto value = variable(name);
    if (!value)
        return std::nullopt;
    return number(name, *value);
}

bool is_logged_variable(std::string_view entry) {
    return entry.starts_with("QOR_HOST_TEST_") || entry.starts_with("QOR_RANDOM_SEED=");
}

void append_log_line(int argc) {
    const auto path = variable("QOR_SIM_LOG");
    if (!path)
        return;
    struct sigaction current {};
    sigaction(SIGPIPE, nullptr, &current);
    std::string line = std::string(runner_name) + " argc=" + std::to_string(argc) +
                       " sigpipe=" + (current.sa_handler == SIG_IGN ? "ignored" : "default");
    std::vector<std::string> seen;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (is_logged_variable(*entry))
            seen.emplace_back(*entry);
    }
    std::sort(seen.begin(), seen.end());
    for (const std::string& entry : seen)
        line += " " + entry;
    line += "\n";
    std::FILE* log = std::fopen(std::string(*path).c_str(), "a");
    if (log == nullptr || std::fputs(line.c_str(), log) < 0 || std::fclose(log) != 0) {
        std::fprintf(stderr, "%s: cannot append to %s: %s\n", QOR_SIM_RUNNER,
                     std::string(*path).c_str(), std::strerror(errno));
        std::exit(2);
    }
}

// What the real runner would do with its settings, in one line.
std::string describe_work() {
    if (runner_name == "qor-hardware-e2e")
        return "ran the single-threaded compute exchange graph";
    if (runner_name == "qor-randomized-e2e") {
        const auto seed = variable("QOR_RANDOM_SEED");
        if (!seed)
            return "ran a randomized exchange graph from the default seed";
        if (!seed->starts_with("0x"))
            bad_value("QOR_RANDOM_SEED", *seed);
        number("QOR_RANDOM_SEED", seed->substr(2), 16);
        return "ran the randomized exchange graph of seed " + std::string(*seed);
    }
    const auto exchange = number_setting("QOR_HOST_TEST_EXCHANGE");
    const auto bytes = number_setting("QOR_HOST_TEST_BYTES");
    const auto tile = number_setting("QOR_HOST_TEST_TILE");
    const auto remote_d2h = number_setting("QOR_HOST_TEST_REMOTE_D2H");
    const std::string size = bytes ? std::to_string(*bytes) + " bytes" : "the default size";
    if (exchange == 1ULL)
        return "ran the multi-epoch host exchange of " + size;
    if (tile) {
        const std::string direction = remote_d2h == 1ULL ? "D2H" : "H2D and D2H";
        return "moved " + size + " " + direction + " through remote tile " + std::to_string(*tile);
    }
    return "ran the host exchange graph of " + size;
}

// Appends `line` to the file at `path` in one write, so that lines of runners
// running at once never interleave; a failure ends the runner with code 2.
void append_line(const char* path, std::string_view line) {
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd == -1 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
        ::close(fd) != 0) {
        std::fprintf(stderr, "%s: cannot append to %s: %s\n", QOR_SIM_RUNNER, path,
                     std::strerror(errno));
        std::_Exit(2);
    }
}

// Only async-signal-safe calls: the trace line is formatted by hand.
char* put_number(char* at, unsigned long long value) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *at++ = digits[--count];
    return at;
}

char* put_text(char* at, std::string_view text) {
    for (const char c : text)
        *at++ = c;
    return at;
}

unsigned long long monotonic_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1'000'000'000ULL +
           static_cast<unsigned long long>(now.tv_nsec);
}

// "<event> <runner> pid=<pid> ns=<t>", then " signal=<n>" when `signal` is not 0.
void trace(std::string_view event, int signal = 0) {
    const char* path = std::getenv("QOR_SIM_TRACE");
    if (path == nullptr)
        return;
    char line[256];
    char* at = put_text(line, event);
    at = put_text(at, " ");
    at = put_text(at, runner_name);
    at = put_text(at, " pid=");
    at = put_number(at, static_cast<unsigned long long>(::getpid()));
    at = put_text(at, " ns=");
    at = put_number(at, monotonic_ns());
    if (signal != 0) {
        at = put_text(at, " signal=");
        at = put_number(at, static_cast<unsigned long long>(signal));
    }
    at = put_text(at, "\n");
    append_line(path, std::string_view(line, static_cast<std::size_t>(at - line)));
}

void trace_signal_and_end(int signal) {
    trace("signal", signal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void trace_termination_signals() {
    if (std::getenv("QOR_SIM_TRACE") == nullptr)
        return;
    // A signal the runner was started with ignored stays ignored (nohup).
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (std::signal(signal, trace_signal_and_end) == SIG_IGN)
            std::signal(signal, SIG_IGN);
    }
}

template <typename InList>
std::string signal_list(InList in_list) {
    std::string list;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (in_list(signal))
            list += (list.empty() ? "" : ",") + std::to_string(signal);
    }
    return list.empty() ? "none" : list;
}

enum class Action { default_action, ignored, handled };

Action action_of(int signal) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_DFL)
        return Action::default_action;
    return current.sa_handler == SIG_IGN ? Action::ignored : Action::handled;
}

void record_signal_state() {
    const char* path = std::getenv("QOR_SIM_SIGNAL_STATE");
    if (path == nullptr)
        return;
    sigset_t blocked;
    sigprocmask(SIG_SETMASK, nullptr, &blocked);
    const auto with_action = [](Action action) {
        return signal_list([&](int signal) { return action_of(signal) == action; });
    };
    append_line(path, std::string(runner_name) + " blocked=" + signal_list([&](int signal) {
                          return sigismember(&blocked, signal) == 1;
                      }) +
                          " ignored=" + with_action(Action::ignored) +
                          " handled=" + with_action(Action::handled) + "\n");
}

// Memory the runner holds until it ends; the kernel frees it as the runner ends.
void fill_memory() {
    const auto mib = number_setting("QOR_SIM_MEMORY_MB");
    if (!mib)
        return;
    static std::vector<char> held;
    held.assign(static_cast<std::size_t>(*mib) << 20, 1);
}

// Whether process `pid` still runs: it still holds open files. A process
// that is ending closes its files, and so gives up any lock it holds, only
// after freeing its memory, and becomes a zombie a moment later.
bool is_running(unsigned long long pid) {
    DIR* files = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (files == nullptr)
        return false;
    bool any = false;
    while (const dirent* entry = ::readdir(files)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            any = true;
    }
    ::closedir(files);
    return any;
}

void trace_peer() {
    const char* path = std::getenv("QOR_SIM_TRACE");
    const auto peer = number_setting("QOR_SIM_PEER_PID");
    if (path == nullptr || !peer)
        return;
    append_line(path, "peer pid=" + std::to_string(*peer) +
                          " running=" + (is_running(*peer) ? "yes" : "no") + "\n");
}

bool seed_fails() {
    const auto seeds = variable("QOR_SIM_FAIL_SEEDS");
    const auto seed = variable("QOR_RANDOM_SEED");
    if (!seeds || !seed || runner_name != "qor-randomized-e2e")
        return false;
    std::string_view rest = *seeds;
    while (true) {
        const std::size_t comma = rest.find(',');
        if (rest.substr(0, comma) == *seed)
            return true;
        if (comma == std::string_view::npos)
            return false;
        rest.remove_prefix(comma + 1);
    }
}

}  // namespace

int main(int argc, char** /*argv*/) {
    record_signal_state();
    fill_memory();
    trace_termination_signals();
    if (number_setting("QOR_SIM_IGNORE_SIGTERM") == 1ULL)
        std::signal(SIGTERM, SIG_IGN);
    // Written once the signal handling is in place: a test that signals the
    // runner as soon as it has started finds it ready.
    trace("start");
    trace_peer();
    if (number_setting("QOR_SIM_STOP") == 1ULL)
        std::raise(SIGSTOP);
    if (const auto delay = number_setting("QOR_SIM_DELAY_MS")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(*delay));
    }
    const std::string work = describe_work();
    append_log_line(argc);
    std::printf("%s: %s\n", QOR_SIM_RUNNER, work.c_str());
    std::fflush(stdout);
    trace("end");

    if (const auto signal = number_setting("QOR_SIM_SIGNAL")) {
        std::signal(static_cast<int>(*signal), SIG_DFL);
        std::raise(static_cast<int>(*signal));
        std::fprintf(stderr, "%s: signal %llu did not end the runner\n", QOR_SIM_RUNNER, *signal);
        return 2;
    }
    if (seed_fails())
        return 1;
    if (const auto code = number_setting("QOR_SIM_EXIT"))
        return static_cast<int>(*code);
    return 0;
}
