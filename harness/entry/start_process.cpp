#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "core/fd_output.hpp"
#include "core/report_descriptor.hpp"
#include "entry/malloc_arenas.hpp"
#include "panic/stack_guard.hpp"
#include "panic/thread_identity.hpp"
#include "qor/run_suite.hpp"

namespace qor {
namespace {

[[noreturn]] void fail_start_with(const IoError& error, const char* what) {
    (void)write_all_fd(2, what);
    (void)write_all_fd(2, error.describe());
    (void)write_all_fd(2, "\n");
    std::abort();
}

[[noreturn]] void fail_start(const char* what) {
    fail_start_with(IoError::os(errno), what);
}

// A closed standard descriptor would be reused by the next open(); the
// reports and runners must never write into a file the process opened.
void reopen_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened == -1)
            fail_start("fatal runtime error: cannot reopen a standard descriptor: ");
        if (opened != fd)
            fail_start("fatal runtime error: /dev/null opened on the wrong descriptor: ");
    }
}

}  // namespace

void start_process() {
    reopen_closed_standard_descriptors();
    // Before any thread starts: arenas are created as threads first allocate.
    bound_malloc_arenas_to_address_space();
    // The report keeps the standard output the process started with, whatever
    // a test later does to descriptor 1.
    if (const IoStatus taken = take_report_descriptor(); !taken)
        fail_start_with(taken.error(), "fatal runtime error: cannot copy standard output: ");
    // Writing to a closed pipe must fail with EPIPE instead of killing the process.
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR)
        fail_start("fatal runtime error: cannot ignore SIGPIPE: ");
    // Writing past the file-size limit (ulimit -f) must fail with EFBIG, an
    // I/O error the run reports, instead of killing the process half-way
    // through a report file. Runners get the action they were started with.
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
        fail_start("fatal runtime error: cannot ignore SIGXFSZ: ");
    // A SIGCHLD ignored by whoever started the process would make the kernel
    // reap child processes itself, and every wait for one fail with ECHILD.
    if (std::signal(SIGCHLD, SIG_DFL) == SIG_ERR)
        fail_start("fatal runtime error: cannot reset SIGCHLD: ");
    // Reports name the main thread "main"; the OS keeps the executable's name
    // for it, which is the process's name in ps, top, pgrep and pkill.
    record_current_thread_name("main");
    // Lives as long as the process: the main thread's overflows are reported too.
    static const ThreadStackGuard main_thread_stack_guard;
}

std::vector<std::string> process_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace qor
