/*
 * Passes completions between threads through a queue guarded by one mutex: a sender appends and
 * signals, and a receiver sleeps until the queue has an entry, so completions leave in the order
 * they were queued.
 */
#include "run/completion_channel.hpp"

#include <utility>

namespace qor {

void CompletionChannel::send(TestCompletion completion) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(completion));
    }
    arrived_.notify_one();
}

TestCompletion CompletionChannel::receive() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return !queue_.empty(); });
    return take_front();
}

std::optional<TestCompletion> CompletionChannel::receive_until(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_until(lock, deadline, [this] { return !queue_.empty(); })) {
        return std::nullopt;
    }
    return take_front();
}

// The caller must hold `mutex_` and have seen a non-empty queue, since front() on an empty deque
// is undefined.
TestCompletion CompletionChannel::take_front() {
    TestCompletion completion = std::move(queue_.front());
    queue_.pop_front();
    return completion;
}

}  // namespace qor
