/*
 * Snapshots the calling thread's capture, current test and check record, so that `run`, called on
 * another thread, can install them around its entry.
 */
#include "run/thread_inheritance.hpp"

namespace qor {

ThreadInheritance ThreadInheritance::of_calling_thread() {
    return {thread_capture(), current_test(), thread_check_record()};
}

std::optional<FailurePayload> ThreadInheritance::run(const std::function<void()>& entry) const {
    set_thread_capture(capture);
    set_current_test(test);
    set_thread_check_record(checks);
    std::optional<FailurePayload> payload =
        catch_panic(entry, test ? std::optional(test->location()) : std::nullopt);
    // Cleared, not restored: values the thread had set before `run` are lost.
    set_thread_check_record(nullptr);
    set_current_test(nullptr);
    set_thread_capture(nullptr);
    return payload;
}

}  // namespace qor
