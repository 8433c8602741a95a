// The queue over which finished tests hand their completions to the run loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "core/run_event.hpp"

namespace qor {

//! Unbounded, many senders, one receiver. Shared by ownership: a test thread
//! abandoned by the run loop can still send after the loop has returned.
class CompletionChannel {
  public:
    using Clock = std::chrono::steady_clock;

    //! Queues `completion`; never blocks.
    void send(TestCompletion completion);
    //! Blocks until a completion is queued and takes the oldest.
    TestCompletion receive();
    //! Blocks until a completion is queued or `deadline` has passed; with a
    //! deadline already past, takes only a completion that is already queued.
    std::optional<TestCompletion> receive_until(Clock::time_point deadline);

  private:
    TestCompletion take_front();

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<TestCompletion> queue_;
};

using CompletionSender = std::shared_ptr<CompletionChannel>;

}  // namespace qor
