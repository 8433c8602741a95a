#include "panic/stack_guard.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "core/page_size.hpp"
#include "core/spare_pool.hpp"
#include "panic/fatal_signal.hpp"
#include "panic/main_stack_floor.hpp"
#include "panic/panic.hpp"
#include "panic/thread_identity.hpp"
#include "qor/source_location.hpp"

namespace qor {
namespace {

//! What the fault handler knows about the thread it runs on.
struct OverflowRecord {
    std::uintptr_t guard_start = 0;
    std::uintptr_t guard_end = 0;  //!< exclusive; equal to `guard_start` when unknown
};

// Per-thread by nature: the faulting thread's own record is read by the
// handler that runs on that thread. It is filled before the handler can see it.
thread_local OverflowRecord overflow_record;

// Process-wide: the handler is installed by the first guard of the process.
std::once_flag handler_installed;

// Process-wide because threads come and go while their alternate stacks stay:
// a mapping freed by one thread is taken by the next, whichever thread that
// is. 64 is enough for the test threads and the threads they start that run
// at once in any ordinary run; more spares would only hold memory.
constinit SparePool<void*, 64> spare_alternate_stacks;

// Setting up the guard failed: the thread cannot run safely, so it panics.
[[noreturn]] void fail(std::string_view what, int error,
                       const SourceLocation& location = SourceLocation::current()) {
    raise_panic({FailurePayload::OwnedText{fmt::format(
                    "{}{} (os error {})", what, std::system_category().message(error), error)}},
                to_panic_location(location));
}

// Undoing the guard failed, which only a broken invariant can cause: the process ends.
[[noreturn]] void fail_teardown(std::string_view what,
                                const SourceLocation& location = SourceLocation::current()) {
    raise_panic({FailurePayload::FixedText{what}}, to_panic_location(location), false);
}

// A signal that a process sent (kill, sigqueue, tgkill) rather than a fault
// the kernel raised; its si_addr holds no fault address.
bool sent_by_a_process(const siginfo_t& info) {
    return !raised_by_a_fault(info);
}

void on_fault(int signal, siginfo_t* info, void* /*context*/) {
    const int saved_errno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const OverflowRecord& record = overflow_record;
    if (!sent_by_a_process(*info) && address >= record.guard_start && address < record.guard_end) {
        // The name as set_current_thread_name recorded it, which may happen
        // after the guard was set up.
        const std::optional<std::string>& name = current_thread_name();
        // The id is read here, with a system call that is async-signal-safe,
        // so that no thread pays for it unless it overflows.
        const fmt::format_int tid(::syscall(SYS_gettid));
        write_to_standard_error("\nthread '");
        write_to_standard_error(name ? std::string_view(*name) : std::string_view("<unknown>"));
        write_to_standard_error("' (");
        write_to_standard_error({tid.data(), tid.size()});
        write_to_standard_error(
            ") has overflowed its stack\nfatal runtime error: stack overflow, aborting\n");
        abort_after_own_report();
    }
    // Not an overflow: a crash, which the run may report before the process
    // ends. Returning with the default action in place then lets the fault
    // happen again and end the process by its signal.
    run_fatal_signal_hook(signal, *info);
    end_by_signal_on_return(signal, *info);
    errno = saved_errno;
}

// Installs the handler for a fault signal unless the process already handles
// it (a sanitizer, a debugger's helper, or the test program's own handler).
void install_fault_handler(int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) {
        fail("failed to read the fault signal action: ", errno);
    }
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL)
        return;
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    if (::sigaction(signal, &action, nullptr) != 0) {
        fail("failed to install the stack overflow handler: ", errno);
    }
}

// The address range a stack overflow of the calling thread runs into.
// The main thread's stack grows on demand up to its limit, below which the
// kernel keeps a gap: the page under the lowest address counts. It is found
// without the process's memory map, which the C library would read for the
// main thread's attributes. For other threads glibc puts the guard below the
// stack (older versions inside it), so the range covers both possible places.
void record_guard_range(OverflowRecord& record) {
    if (is_main_thread()) {
        IoResult<std::optional<std::uintptr_t>> floor = main_stack_floor();
        if (!floor)
            fail("failed to read the stack size limit: ", floor.error().os_code());
        // An unlimited stack has no place to overflow at: the range stays empty.
        if (const std::optional<std::uintptr_t> lowest = floor.value()) {
            record.guard_start = *lowest - page_size();
            record.guard_end = *lowest;
        }
        return;
    }
    pthread_attr_t attributes;
    if (const int error = ::pthread_getattr_np(::pthread_self(), &attributes); error != 0) {
        fail("failed to read the thread's stack attributes: ", error);
    }
    void* stack_address = nullptr;
    std::size_t stack_size = 0;
    std::size_t guard_size = 0;
    const int stack_error = ::pthread_attr_getstack(&attributes, &stack_address, &stack_size);
    const int guard_error = ::pthread_attr_getguardsize(&attributes, &guard_size);
    // Destroying attributes that pthread_getattr_np filled cannot fail.
    (void)::pthread_attr_destroy(&attributes);
    if (stack_error != 0)
        fail("failed to read the thread's stack attributes: ", stack_error);
    if (guard_error != 0)
        fail("failed to read the thread's stack attributes: ", guard_error);
    const auto lowest = reinterpret_cast<std::uintptr_t>(stack_address);
    record.guard_start = lowest - guard_size;
    record.guard_end = lowest + guard_size;
}

std::size_t mapping_size() {
    return page_size() + whole_pages(alternate_stack_size);
}

// A fresh mapping for an alternate stack, guard page included.
void* map_alternate_stack() {
    void* mapping =
        ::mmap(nullptr, mapping_size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        fail("failed to allocate an alternative stack: ", errno);
    // The lowest page stays inaccessible, so an overflow of the alternate
    // stack itself faults instead of corrupting memory below it.
    if (::mprotect(mapping, page_size(), PROT_NONE) != 0) {
        const int error = errno;
        if (::munmap(mapping, mapping_size()) != 0)
            fail_teardown("failed to release the alternative stack");
        fail("failed to set up alternative stack guard page: ", error);
    }
    return mapping;
}

// Hands a mapping that is no thread's alternate stack to a later thread, or
// releases it when enough are kept.
void release_alternate_stack(void* mapping) {
    if (spare_alternate_stacks.keep(mapping))
        return;
    if (::munmap(mapping, mapping_size()) != 0)
        fail_teardown("failed to release the alternative stack");
}

void install_fault_handlers_once() {
    std::call_once(handler_installed, [] {
        install_fault_handler(SIGSEGV);
        install_fault_handler(SIGBUS);
    });
}

}  // namespace

ThreadStackGuard::ThreadStackGuard(const KnownThreadStack& stack) {
    install_fault_handlers_once();
    stack_t alternate{};
    alternate.ss_sp = stack.alternate_stack;
    alternate.ss_size = stack.alternate_size;
    stack_t previous{};
    if (::sigaltstack(&alternate, &previous) != 0)
        fail("failed to allocate an alternative stack: ", errno);
    // A thread that got an alternate stack before this (AddressSanitizer
    // gives every thread one, and unmaps whatever is installed when the
    // thread ends) keeps it.
    if ((previous.ss_flags & SS_DISABLE) == 0 && ::sigaltstack(&previous, nullptr) != 0)
        fail("failed to restore the alternative stack: ", errno);
    overflow_record =
        OverflowRecord{.guard_start = stack.guard_start, .guard_end = stack.guard_end};
}

ThreadStackGuard::ThreadStackGuard() {
    install_fault_handlers_once();

    void* mapping = spare_alternate_stacks.take([](void*) { return true; }).value_or(nullptr);
    if (mapping == nullptr)
        mapping = map_alternate_stack();
    stack_t alternate{};
    alternate.ss_sp = static_cast<char*>(mapping) + page_size();
    alternate.ss_size = mapping_size() - page_size();
    // Installed and the previous setting read in one call: a new thread has
    // none, and one that had its own gets it back.
    stack_t previous{};
    if (::sigaltstack(&alternate, &previous) != 0) {
        const int error = errno;
        release_alternate_stack(mapping);
        // Refused only while running on an alternate stack, which is one already.
        if (error == EPERM)
            return;
        fail("failed to allocate an alternative stack: ", error);
    }
    if ((previous.ss_flags & SS_DISABLE) == 0) {
        if (::sigaltstack(&previous, nullptr) != 0)
            fail("failed to restore the alternative stack: ", errno);
        release_alternate_stack(mapping);
        return;
    }
    mapping_ = mapping;

    OverflowRecord record;
    record_guard_range(record);
    overflow_record = record;
}

ThreadStackGuard::~ThreadStackGuard() {
    if (mapping_ == nullptr)
        return;
    overflow_record = OverflowRecord{};
    stack_t disabled{};
    disabled.ss_flags = SS_DISABLE;
    if (::sigaltstack(&disabled, nullptr) != 0)
        fail_teardown("failed to remove the alternative stack");
    release_alternate_stack(mapping_);
}

}  // namespace qor
