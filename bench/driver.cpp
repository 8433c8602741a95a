// Runs each workload against its floor or peer several times and prints one
// table of ratios (candidate time / floor time): min, median and max over the
// rounds, with the median absolute times beside them.
//
//   bench_driver <directory of the release executables> [rounds] [MiB printed in the memory rows]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double candidate;
    double floor;
};

struct Workload {
    std::string name;
    std::string target;
    std::vector<Sample> samples;
};

// The environment for a run: this process's, plus the leading NAME=VALUE
// items of `argv`, which it removes.
std::vector<std::string> take_environment(std::vector<std::string>& argv) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    while (!argv.empty() && argv.front().find('=') != std::string::npos) {
        environment.push_back(argv.front());
        argv.erase(argv.begin());
    }
    return environment;
}

// Runs `argv` (after any leading NAME=VALUE items, set in its environment)
// with standard output on a pipe that is read to the end; returns the wall
// time from start to exit and what it printed. An exit status other than
// `expected_status` is a failure.
std::optional<std::pair<double, std::string>> run_program(std::vector<std::string> argv,
                                                          int expected_status = 0) {
    std::vector<std::string> environment = take_environment(argv);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    std::vector<char*> args;
    std::vector<std::string> copies = argv;
    for (std::string& arg : copies)
        args.push_back(arg.data());
    args.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int error = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    (void)::close(pipe_ends[1]);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(error));
        (void)::close(pipe_ends[0]);
        return std::nullopt;
    }
    std::string output;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            if (got < 0)
                std::perror("read");
            break;
        }
    }
    (void)::close(pipe_ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) == -1) {
        if (errno != EINTR) {
            std::perror("waitpid");
            return std::nullopt;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status) {
        std::fprintf(stderr, "%s ended with status %d\n", args[0], status);
        return std::nullopt;
    }
    return std::pair{seconds, std::move(output)};
}

// Total wall times of `repeats` runs of each, the two run in turn so that a
// change in the machine's speed falls on both alike.
std::optional<Sample> time_pair(const std::vector<std::string>& candidate,
                                const std::vector<std::string>& floor, int repeats,
                                int candidate_status = 0) {
    Sample total{};
    for (int i = 0; i < repeats; ++i) {
        const auto candidate_run = run_program(candidate, candidate_status);
        const auto floor_run = run_program(floor);
        if (!candidate_run || !floor_run)
            return std::nullopt;
        total.candidate += candidate_run->first;
        total.floor += floor_run->first;
    }
    return total;
}

// The 1-, 5- and 15-minute load averages, as /proc/loadavg gives them, so a
// table says how busy the machine was while it was measured.
std::string load_average() {
    double loads[3] = {};
    if (::getloadavg(loads, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", loads[0], loads[1], loads[2]);
    return text;
}

// The current UTC date and time, to stamp the table.
std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    char text[32];
    if (::gmtime_r(&now, &parts) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts) == 0)
        return "unknown";
    return text;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void print_table(const std::vector<Workload>& workloads, int rounds, const std::string& started,
                 const std::string& load_before) {
    std::printf("\n%d rounds, started %s; ratio = candidate time / floor or peer time\n", rounds,
                started.c_str());
    std::printf("load average at start: %s; at end: %s\n\n", load_before.c_str(),
                load_average().c_str());
    std::printf("| %-26s | %-6s | %6s | %6s | %6s | %12s | %12s |\n", "workload", "target", "min",
                "median", "max", "candidate", "floor/peer");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(28, '-').c_str(),
                std::string(8, '-').c_str(), std::string(8, '-').c_str(),
                std::string(8, '-').c_str(), std::string(8, '-').c_str(),
                std::string(14, '-').c_str(), std::string(14, '-').c_str());
    for (const Workload& workload : workloads) {
        std::vector<double> ratios, candidates, floors;
        for (const Sample& sample : workload.samples) {
            ratios.push_back(sample.candidate / sample.floor);
            candidates.push_back(sample.candidate);
            floors.push_back(sample.floor);
        }
        if (ratios.empty())
            continue;
        // Memory rows measure bytes (peak resident memory against its
        // allowance), shown in MiB; the others seconds, shown in ms.
        const bool memory = workload.name.starts_with("P6_memory");
        const double scale = memory ? 1.0 / (1 << 20) : 1e3;
        const char* unit = memory ? "Mi" : "ms";
        std::printf("| %-26s | %-6s | %6.2f | %6.2f | %6.2f | %10.2f%s | %10.2f%s |\n",
                    workload.name.c_str(), workload.target.c_str(),
                    *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                    *std::max_element(ratios.begin(), ratios.end()), scale * median(candidates),
                    unit, scale * median(floors), unit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_driver <release directory> [rounds] [memory MiB]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // The output of the memory rows' one test, in MiB.
    const std::string memory_mib = argc > 3 ? argv[3] : "1024";
    const auto exe = [&](const char* name) { return dir + "/" + name; };
    const std::string started = utc_now();
    const std::string load_before = load_average();
    const std::string supervised = "QOR_TEST_ISOLATION=process";
    // The crash rows' aborts must not spend their time writing core files.
    const rlimit no_core{0, 0};
    if (::setrlimit(RLIMIT_CORE, &no_core) != 0)
        std::perror("setrlimit");

    // The rows marked "floor" measure what stops a goal: the same threads
    // with the one write per test that a report needs, against the harness
    // and against GoogleTest.
    std::vector<Workload> workloads = {
        {"P1 start-up (x20)", "<=1.2", {}},          {"P2 per-test, 1 thread", "<=1.5", {}},
        {"P2 per-test, 2 threads", "<=1.5", {}},     {"P3 2000x1ms vs gtest", "<=0.55", {}},
        {"P2 1 thread vs line floor", "floor", {}},  {"P2 2 threads vs line floor", "floor", {}},
        {"P3 line floor vs gtest", "floor", {}},     {"P2 supervised vs not, 1 t", "<=1.15", {}},
        {"P3 supervised vs not, 2 t", "<=1.05", {}}, {"1000 tests, 10 crashes", "<=2", {}},
        {"gtest API: qor vs gtest", "peer", {}},     {"100k values listed vs gtest", "peer", {}},
    };
    std::map<std::string, Workload> reported;
    const std::map<std::string, std::string> reported_targets = {{"P4_launch_8MiB", "<=1.1"},
                                                                 {"P4_launch_512MiB", "<=1.1"},
                                                                 {"P5_capture_1x64MiB", "<=4"},
                                                                 {"P5_capture_1000x64KiB", "<=4"}};

    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
        const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs = {
            {{exe("hardware_e2e")}, {exe("bench_hello")}},
            {{exe("bench_trivial_suite"), "--test-threads", "1"}, {exe("bench_thread_floor"), "1"}},
            {{exe("bench_trivial_suite"), "--test-threads", "2"}, {exe("bench_thread_floor"), "2"}},
            {{exe("bench_cpu_suite"), "--test-threads", "2"}, {exe("bench_gtest_cpu_suite")}},
            {{exe("bench_trivial_suite"), "--test-threads", "1"},
             {exe("bench_thread_floor"), "1", "--lines"}},
            {{exe("bench_trivial_suite"), "--test-threads", "2"},
             {exe("bench_thread_floor"), "2", "--lines"}},
            {{exe("bench_thread_floor"), "2", "--tests", "2000", "--burn", "--lines"},
             {exe("bench_gtest_cpu_suite")}},
            {{supervised, exe("bench_trivial_suite"), "--test-threads", "1"},
             {exe("bench_trivial_suite"), "--test-threads", "1"}},
            {{supervised, exe("bench_cpu_suite"), "--test-threads", "2"},
             {exe("bench_cpu_suite"), "--test-threads", "2"}},
            // Against the same supervised suite without its crashes.
            {{supervised, "QOR_BENCH_CRASH=1", exe("bench_crash_suite"), "--test-threads", "2"},
             {supervised, exe("bench_crash_suite"), "--test-threads", "2"}},
            // One GoogleTest source, built against the compatibility layer and the library.
            {{exe("bench_gtest_api_suite_qor"), "--test-threads", "2"},
             {exe("bench_gtest_api_suite")}},
            // Registering and listing one test over 100,000 values (goal: under 2 s).
            {{exe("bench_value_listing_suite"), "--list"},
             {exe("bench_gtest_value_listing_suite"), "--gtest_list_tests"}},
        };
        // The crash row's candidate fails on purpose.
        const std::size_t crash_row = 9;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const int repeats = i == 0 ? 20 : 1;
            const int candidate_status = i == crash_row ? 101 : 0;
            const auto sample =
                time_pair(pairs[i].first, pairs[i].second, repeats, candidate_status);
            if (!sample)
                return 1;
            workloads[i].samples.push_back(*sample);
        }
        for (const std::vector<std::string>& program :
             {std::vector<std::string>{exe("bench_launch")},
              {exe("bench_capture")},
              {exe("bench_memory"), memory_mib}}) {
            const auto run = run_program(program);
            if (!run)
                return 1;
            std::istringstream lines(run->second);
            std::string line;
            while (std::getline(lines, line)) {
                std::istringstream fields(line);
                std::string tag, name;
                Sample sample{};
                if (fields >> tag >> name >> sample.candidate >> sample.floor && tag == "result") {
                    Workload& workload = reported[name];
                    workload.name = name;
                    workload.target = reported_targets.count(name)    ? reported_targets.at(name)
                                      : name.starts_with("P6_memory") ? "<=1"
                                                                      : "";
                    workload.samples.push_back(sample);
                }
            }
        }
    }
    for (auto& [name, workload] : reported)
        workloads.push_back(workload);
    print_table(workloads, rounds, started, load_before);
    return 0;
}
