#include "run/run_loop.hpp"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "run/completion_channel.hpp"
#include "run/forked_child.hpp"
#include "run/print_capture.hpp"
#include "run/running_test.hpp"

namespace qor {
namespace {

using Clock = CompletionChannel::Clock;

struct WarningEntry {
    std::size_t test_id = 0;
    TestMeta meta;
    Clock::time_point deadline;
};

bool stops_run(const RunConfig& config, const TestCompletion& completion) {
    return config.fail_fast && completion.outcome.is_failure();
}

IoStatus send_wait(const RunEventHandler& on_event, const TestMeta& meta) {
    return on_event(RunEvent{RunEvent::Wait{meta}});
}

IoStatus send_result(const RunEventHandler& on_event, TestCompletion completion) {
    return on_event(RunEvent{RunEvent::Result{std::move(completion)}});
}

// Sent before the loop waits and before a test's body may run: the report
// may hold lines until then, and lines that follow each other leave together.
IoStatus send_flush(const RunEventHandler& on_event) {
    return on_event(RunEvent{RunEvent::Flush{}});
}

// One test at a time: no deadlines, so no Timeout is ever sent. The report
// is written out before each test starts, its name included.
IoStatus run_serially(const RunConfig& config, bool force_ignore, std::span<const QueuedTest> queue,
                      const RunEventHandler& on_event) {
    const auto channel = std::make_shared<CompletionChannel>();
    for (const QueuedTest& selected : queue) {
        QOR_TRY(send_wait(on_event, selected.meta));
        QOR_TRY(send_flush(on_event));
        StartedTest started =
            start_test(config, force_ignore, selected.test_id, selected, channel, nullptr);
        if (started.run_here)
            started.run_here();
        TestCompletion completion = channel->receive();
        join_test(started.thread, completion);
        const bool stop = stops_run(config, completion);
        QOR_TRY(send_result(on_event, std::move(completion)));
        if (stop)
            return {};
    }
    return {};
}

// The tests of a parallel run that have started and not been reported yet.
// The tests that take the places of finished ones start before the report is
// written out: the threads exist before the write wakes the report's reader,
// which would otherwise take a processor a new test should get. Each new test
// waits at its gate until the report is out.
class ParallelRun {
  public:
    ParallelRun(const RunConfig& config, bool force_ignore, std::size_t thread_count,
                const RunEventHandler& on_event, std::chrono::nanoseconds warning_period)
        : config_(config),
          force_ignore_(force_ignore),
          thread_count_(thread_count),
          on_event_(on_event),
          warning_period_(warning_period) {}

    IoStatus run(std::span<const QueuedTest> queue) {
        auto next = queue.begin();
        while (!running_.empty() || next != queue.end()) {
            QOR_TRY(fill_free_places(next, queue.end()));
            IoResult<TestCompletion> received = wait_for_completion();
            if (!received)
                return received.error();
            bool stop = false;
            QOR_TRY(report(std::move(received.value()), stop));
            // Tests still running are abandoned: their threads can still send
            // into the channel, which they share, and the process ends with them.
            if (stop)
                return {};
        }
        return {};
    }

  private:
    using QueueIterator = std::span<const QueuedTest>::iterator;

    // Starts tests until every place is taken. When the system has no
    // thread to give while tests of the run hold some, the places left wait
    // for one of those tests to end: the run goes on at the concurrency it
    // can get, and a test runs on this thread only when none other runs.
    IoStatus fill_free_places(QueueIterator& next, QueueIterator end) {
        std::vector<std::shared_ptr<StartGate>> gates;
        std::vector<std::function<void()>> runs_here;
        IoResult<bool> started = true;
        while (started.ok() && *started && running_.size() < thread_count_ && next != end) {
            gates.push_back(std::make_shared<StartGate>());
            started = start(*next, gates.back(), runs_here);
            if (started.ok() && *started)
                ++next;
        }
        const IoStatus flushed = started.ok() ? send_flush(on_event_) : IoStatus();
        // Opened whatever happened: no thread may wait for good.
        for (const auto& gate : gates)
            gate->open();
        if (!started)
            return started.error();
        QOR_TRY(flushed);
        for (const auto& run : runs_here)
            run();
        return {};
    }

    // Whether the test started: not when it found no thread while others run.
    IoResult<bool> start(const QueuedTest& selected, const std::shared_ptr<StartGate>& gate,
                         std::vector<std::function<void()>>& runs_here) {
        const Clock::time_point deadline = Clock::now() + warning_period_;
        // The thread waits at its gate until the report is out, so its
        // start is reported after it exists.
        StartedTest started =
            start_test(config_, force_ignore_, selected.test_id, selected, channel_, gate);
        if (started.run_here && !running_.empty())
            return false;
        QOR_TRY(send_wait(on_event_, selected.meta));
        if (started.run_here)
            runs_here.push_back(std::move(started.run_here));
        running_.emplace(selected.test_id, std::move(started.thread));
        warnings_.push_back({selected.test_id, selected.meta, deadline});
        return true;
    }

    IoStatus report(TestCompletion completion, bool& stop) {
        auto running = running_.find(completion.test_id);
        join_test(running->second, completion);
        running_.erase(running);
        stop = stops_run(config_, completion);
        return send_result(on_event_, std::move(completion));
    }

    // Sleeps until a completion arrives, sending a Timeout for every test
    // whose warning deadline has passed meanwhile and that is still running.
    IoResult<TestCompletion> wait_for_completion() {
        while (true) {
            QOR_TRY(send_flush(on_event_));
            if (warnings_.empty())
                return channel_->receive();
            std::optional<TestCompletion> completion =
                channel_->receive_until(warnings_.front().deadline);
            QOR_TRY(send_due_warnings());
            if (completion)
                return std::move(*completion);
        }
    }

    IoStatus send_due_warnings() {
        const Clock::time_point now = Clock::now();
        while (!warnings_.empty() && warnings_.front().deadline <= now) {
            WarningEntry entry = std::move(warnings_.front());
            warnings_.pop_front();
            if (running_.contains(entry.test_id)) {
                QOR_TRY(on_event_(RunEvent{RunEvent::Timeout{std::move(entry.meta)}}));
            }
        }
        return {};
    }

    const RunConfig& config_;
    bool force_ignore_;
    std::size_t thread_count_;
    const RunEventHandler& on_event_;
    std::chrono::nanoseconds warning_period_;
    std::shared_ptr<CompletionChannel> channel_ = std::make_shared<CompletionChannel>();
    std::map<std::size_t, TestThreadHandle> running_;
    std::deque<WarningEntry> warnings_;
};

}  // namespace

IoStatus run_loop(const RunConfig& config, std::span<const QueuedTest> queue,
                  const RunEventHandler& on_event, std::chrono::nanoseconds warning_period) {
    const std::size_t thread_count = config.thread_count.value_or(1);
    // Only benchmarks were asked for, and this harness has none to run.
    const bool force_ignore = !config.run_plain_tests;
    // Installed before any test thread exists, so no thread races on the
    // standard streams while their buffers change.
    if (!config.no_capture)
        install_capturing_streams();
    watch_for_forked_children();
    prepare_thread_exit_unwinding();

    if (thread_count == 1)
        return run_serially(config, force_ignore, queue, on_event);
    return ParallelRun(config, force_ignore, thread_count, on_event, warning_period).run(queue);
}

}  // namespace qor
