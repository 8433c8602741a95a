#include "run/stack_size_setting.hpp"

#include <algorithm>
#include <cerrno>
#include <string>

#include "core/settings.hpp"
#include "run/harness_thread.hpp"

namespace qor {
namespace {

// Starts a thread that does nothing with a stack of `size` bytes, and waits for it.
IoStatus start_idle_thread(std::size_t size) {
    IoResult<HarnessThread> started = HarnessThread::spawn({.stack_size = size}, [] {});
    if (!started)
        return started.error();
    (void)started.value().join();
    return {};
}

}  // namespace

std::size_t stack_size_from_setting(std::optional<std::string_view> value) {
    if (!value)
        return default_test_stack_size;
    return settings::test_stack_size.parse(*value).value_or(default_test_stack_size);
}

std::size_t test_stack_size() {
    // Process-wide and read once: every test thread of the process gets the
    // same size, and the environment is not consulted again for each test.
    static const std::size_t size = [] {
        const std::optional<std::string> text = read_setting(settings::test_stack_size).text;
        const std::size_t requested =
            stack_size_from_setting(text ? std::optional<std::string_view>(*text) : std::nullopt);
        return std::max(requested, minimum_test_stack_size);
    }();
    return size;
}

IoStatus check_test_stack_size() {
    // A thread with the default stack fails to start only for want of
    // threads or memory, which is no fault of a setting: only another size
    // is tried out, and a plain run starts no thread for the check.
    if (test_stack_size() == default_test_stack_size)
        return {};
    const IoStatus started = start_idle_thread(test_stack_size());
    if (started.ok())
        return {};
    const IoError& error = started.error();
    // glibc reports a stack it cannot map as EAGAIN too: only a thread with
    // the default stack tells a lack of memory for this one from a lack of threads.
    if (error.is_os() && error.os_code() == EAGAIN &&
        !start_idle_thread(default_test_stack_size).ok())
        return {};
    return error;
}

}  // namespace qor
