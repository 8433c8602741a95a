#include "run/thread_identity.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qor {
namespace {

// Per-thread by nature: each thread's own name.
thread_local std::optional<std::string> recorded_name;

}  // namespace

void set_current_thread_name(std::string_view name) {
    recorded_name = std::string(name);
    // The OS keeps at most 15 bytes plus a terminator; failure only affects
    // process tools, and the recorded name above is what reports use.
    const std::string os_name(name.substr(0, 15));
    (void)::pthread_setname_np(::pthread_self(), os_name.c_str());
}

const std::optional<std::string>& current_thread_name() {
    return recorded_name;
}

bool is_main_thread() {
    return current_thread_id() == ::getpid();
}

std::string_view thread_display_name() {
    if (recorded_name)
        return *recorded_name;
    if (is_main_thread())
        return "main";
    return "<unnamed>";
}

long current_thread_id() {
    return ::syscall(SYS_gettid);
}

}  // namespace qor
