#include "entry/exit_during_run.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/fd_output.hpp"
#include "core/process_exit.hpp"
#include "panic/test_context.hpp"
#include "qor/panic.hpp"

// Registers a handler for quick_exit() that is handed the status. The C
// library calls handlers registered this way with their argument and the
// status, as it calls on_exit() handlers; at_quick_exit() hides the status.
extern "C" int __cxa_at_quick_exit(void (*handler)(void*), void* owner);

namespace qor {
namespace {

// Process-wide by nature: the exit handler runs on whichever thread calls
// exit(), and can learn of the run only from here. It holds the id of the
// process whose run is in progress, 0 when none is: a child that a test
// forks inherits the handler, and its exit() is its own business.
std::atomic<pid_t> running_process{0};

// Read by the same handler, for the same reason: the partial report file the
// run is writing, nothing when it writes none. Points at a guard's string.
std::atomic<const std::string*> partial_report_file{nullptr};

std::string exit_message(std::string_view function, int status) {
    if (const SharedTestContext& context = current_test_context())
        return fmt::format("error: test `{}` called {}({}) during the run\n", context->test().name,
                           function, status);
    return fmt::format("error: {}({}) called during the run\n", function, status);
}

// Reports an exit of the process whose run is in progress and ends it with
// status 101; returns for any other (no run, or a forked child).
void end_run(std::string_view function, int status) {
    if (running_process.load() != ::getpid())
        return;
    // Standard error is the last place to report to; the status tells either way.
    (void)write_all_fd(2, exit_message(function, status));
    // A file that stays behind is only clutter beside the final path, which
    // holds nothing either way; there is no one left to tell.
    if (const std::string* partial = partial_report_file.load())
        (void)::unlink(partial->c_str());
    exit_process(101);
}

// Runs inside exit(), before the handlers registered earlier (static
// destructors of the harness among them) and before stdio is flushed.
void end_run_on_exit(int status, void* /*unused*/) {
    end_run("exit", status);
}

// Runs inside quick_exit(), before the handlers registered earlier.
void end_run_on_quick_exit(void* /*unused*/, int status) {
    end_run("quick_exit", status);
}

void register_exit_handler() {
    // Registered once: a handler cannot be removed, and one is enough.
    static const bool registered = [] {
        if (::on_exit(end_run_on_exit, nullptr) != 0)
            QOR_PANIC("failed to register the exit handler");
        // Stored and called back with its own type: the casts only pass it
        // through (by way of the generic function pointer type).
        const auto generic = reinterpret_cast<void (*)()>(end_run_on_quick_exit);
        if (__cxa_at_quick_exit(reinterpret_cast<void (*)(void*)>(generic), nullptr) != 0)
            QOR_PANIC("failed to register the quick_exit handler");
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

PartialFileRemovedOnExit::PartialFileRemovedOnExit(std::string path) : path_(std::move(path)) {
    partial_report_file.store(&path_);
}

PartialFileRemovedOnExit::~PartialFileRemovedOnExit() {
    partial_report_file.store(nullptr);
}

}  // namespace qor
