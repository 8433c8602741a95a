#include "panic/thread_identity.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace qor {
namespace {

// Per-thread by nature: each thread's own name.
thread_local std::optional<std::string> recorded_name;

// The ids, each read from the kernel once: a reused id would cost a system
// call on every report and every thread start. 0 means not read yet. The
// process id is process-wide and atomic, since any thread may read it first.
thread_local long cached_thread_id = 0;
std::atomic<long> cached_process_id{0};

// A forked child is a new process whose one thread has a new id, while it
// inherits the parent's cached ones: they are forgotten there.
void forget_ids_in_child() {
    cached_thread_id = 0;
    cached_process_id.store(0, std::memory_order_relaxed);
}

// The ids may be kept only once forgetting them in a child is arranged.
bool ids_cacheable() {
    static const bool registered = ::pthread_atfork(nullptr, nullptr, forget_ids_in_child) == 0;
    return registered;
}

long process_id() {
    if (!ids_cacheable())
        return ::getpid();
    long id = cached_process_id.load(std::memory_order_relaxed);
    if (id == 0) {
        id = ::getpid();
        cached_process_id.store(id, std::memory_order_relaxed);
    }
    return id;
}

}  // namespace

void record_current_thread_name(std::string_view name) {
    recorded_name = std::string(name);
}

void set_current_thread_name(std::string_view name) {
    record_current_thread_name(name);
    // The OS keeps at most 15 bytes plus a terminator; failure only affects
    // process tools, and the recorded name above is what reports use.
    const std::string os_name(name.substr(0, 15));
    (void)::pthread_setname_np(::pthread_self(), os_name.c_str());
}

const std::optional<std::string>& current_thread_name() {
    return recorded_name;
}

bool is_main_thread() {
    return current_thread_id() == process_id();
}

std::string_view thread_display_name() {
    if (recorded_name)
        return *recorded_name;
    if (is_main_thread())
        return "main";
    return "<unnamed>";
}

long current_thread_id() {
    if (!ids_cacheable())
        return ::syscall(SYS_gettid);
    if (cached_thread_id == 0)
        cached_thread_id = ::syscall(SYS_gettid);
    return cached_thread_id;
}

}  // namespace qor
