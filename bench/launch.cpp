// Starting a runner while the process holds much captured output:
// launch_and_check against bare posix_spawn and waitpid of the same runner,
// with 8 MiB and 512 MiB of captured output held and touched. Prints
// "result <workload> <candidate seconds> <floor seconds>" per memory size.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "panic/capture.hpp"
#include "runner_launch.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int launches = 40;
constexpr char runner[] = "qor-host-e2e";

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool bare_spawn_and_wait(const std::string& path) {
    std::string argv0 = path;
    char* argv[] = {argv0.data(), nullptr};
    pid_t child = 0;
    if (const int error = ::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ)) {
        std::fprintf(stderr, "posix_spawn: %s\n", std::strerror(error));
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) == -1) {
        if (errno != EINTR) {
            std::perror("waitpid");
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool measure(const char* workload, std::size_t held_bytes) {
    // Captured output as a test holds it: appended in 64 KiB pieces, so every page is touched.
    qor::CaptureBuffer held;
    const std::string piece(64 * 1024, 'x');
    for (std::size_t size = 0; size < held_bytes; size += piece.size())
        held.append(piece);

    const std::string path = qor_runtime::runner_path(runner);
    double candidate = 0;
    double floor = 0;
    for (int i = 0; i < launches; ++i) {
        Clock::time_point start = Clock::now();
        qor_runtime::launch_and_check(runner, {}, "launch runner", "runner failed with {status}");
        candidate += seconds_since(start);
        start = Clock::now();
        if (!bare_spawn_and_wait(path))
            return false;
        floor += seconds_since(start);
    }
    std::printf("result %s %.9f %.9f\n", workload, candidate, floor);
    return std::fflush(stdout) == 0;
}

}  // namespace

int main() {
    const bool measured = measure("P4_launch_8MiB", std::size_t{8} << 20) &&
                          measure("P4_launch_512MiB", std::size_t{512} << 20);
    return measured ? 0 : 1;
}
