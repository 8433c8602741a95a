// Runs a program with chosen signals ignored or blocked, as a shell, CI agent
// or service manager might start it:
//   with_signal_state [--ignore N]... [--block N]... -- PATH [ARGUMENT]...
// Both survive execve; exit code 127 when the program cannot be started.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

int main(int argc, char** argv) {
    sigset_t blocked;
    sigemptyset(&blocked);
    int at = 1;
    for (; at + 1 < argc && std::string_view(argv[at]) != "--"; at += 2) {
        const std::string_view option = argv[at];
        const int signal = std::atoi(argv[at + 1]);
        if (option == "--ignore" && std::signal(signal, SIG_IGN) != SIG_ERR)
            continue;
        if (option == "--block" && sigaddset(&blocked, signal) == 0)
            continue;
        std::fprintf(stderr, "with_signal_state: bad option %s %s\n", argv[at], argv[at + 1]);
        return 127;
    }
    if (at + 1 >= argc || std::string_view(argv[at]) != "--") {
        std::fprintf(stderr, "with_signal_state: no program after --\n");
        return 127;
    }
    if (sigprocmask(SIG_BLOCK, &blocked, nullptr) != 0) {
        std::perror("with_signal_state: sigprocmask");
        return 127;
    }
    ::execv(argv[at + 1], argv + at + 1);
    std::fprintf(stderr, "with_signal_state: cannot start %s: %s\n", argv[at + 1],
                 std::strerror(errno));
    return 127;
}
