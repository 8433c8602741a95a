#include "entry/exit_during_run.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "core/fd_output.hpp"
#include "entry/process_exit.hpp"
#include "panic/test_context.hpp"
#include "qor/panic.hpp"

namespace qor {
namespace {

// Process-wide by nature: the exit handler runs on whichever thread calls
// exit(), and can learn of the run only from here. It holds the id of the
// process whose run is in progress, 0 when none is: a child that a test
// forks inherits the handler, and its exit() is its own business.
std::atomic<pid_t> running_process{0};

std::string exit_message(int status) {
    if (const SharedTestContext& context = current_test_context())
        return fmt::format("error: test `{}` called exit({}) during the run\n",
                           context->test().name, status);
    return fmt::format("error: exit({}) called during the run\n", status);
}

// Runs inside exit(), before the handlers registered earlier (static
// destructors of the harness among them) and before stdio is flushed.
void end_run_on_exit(int status, void* /*unused*/) {
    if (running_process.load() != ::getpid())
        return;
    // Standard error is the last place to report to; the status tells either way.
    (void)write_all_fd(2, exit_message(status));
    exit_process(101);
}

void register_exit_handler() {
    // Registered once: a handler cannot be removed, and one is enough.
    static const bool registered = [] {
        if (::on_exit(end_run_on_exit, nullptr) != 0)
            QOR_PANIC("failed to register the exit handler");
        return true;
    }();
    (void)registered;
}

}  // namespace

ExitDuringRunGuard::ExitDuringRunGuard() {
    register_exit_handler();
    running_process.store(::getpid());
}

ExitDuringRunGuard::~ExitDuringRunGuard() {
    running_process.store(0);
}

}  // namespace qor
