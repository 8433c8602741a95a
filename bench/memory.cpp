// Peak memory of a run whose one test prints a large output, in every report
// format: runs bench_print_suite (found beside this program) with
// --show-output and the report going to /dev/null, and reads the child's peak
// resident memory (getrusage of the child). The floor is the allowance: 1.5 times the output plus
// 64 MiB, so the goal is a ratio of at most 1.
//
//   bench_memory [MiB printed]   (default 1024)
//
// Prints "result P6_memory_<MiB>MiB_<format> <peak bytes> <allowance bytes>".
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string sibling(const char* self, const std::string& name) {
    const std::string path = self;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

// The child's peak resident set in bytes, or -1 when it could not be run or failed.
double peak_resident_bytes(std::vector<std::string> argv, const std::string& printed_mib) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    environment.push_back("QOR_BENCH_PRINT_MIB=" + printed_mib);
    // Lets the suite take -Z unstable-options, which the json and junit formats need.
    environment.push_back("QOR_TEST_UNSTABLE=1");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int error = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(error));
        return -1;
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) != child) {
        if (errno != EINTR) {
            std::perror("wait4");
            return -1;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s ended with status %d\n", args[0], status);
        return -1;
    }
    // ru_maxrss is in KiB.
    return static_cast<double>(usage.ru_maxrss) * 1024;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string printed_mib = argc > 1 ? argv[1] : "1024";
    const double output_bytes = std::strtod(printed_mib.c_str(), nullptr) * 1024 * 1024;
    if (output_bytes <= 0) {
        std::fprintf(stderr, "usage: bench_memory [MiB printed]\n");
        return 2;
    }
    const double allowance = 1.5 * output_bytes + 64.0 * 1024 * 1024;
    const std::string suite = sibling(argv[0], "bench_print_suite");
    for (const char* format : {"pretty", "terse", "json", "junit"}) {
        const double peak = peak_resident_bytes(
            {suite, "--show-output", "-Z", "unstable-options", "--format", format}, printed_mib);
        if (peak < 0)
            return 1;
        std::printf("result P6_memory_%sMiB_%s %.0f %.0f\n", printed_mib.c_str(), format, peak,
                    allowance);
    }
    return 0;
}
