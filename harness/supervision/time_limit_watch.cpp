/*
 * Finds test bodies that run past a time limit and reports them, with their output so far and
 * their stack, while they still run. A body wrapped by watched() enters itself in running_ before
 * it starts and takes itself out when it ends; one background thread sleeps until the nearest
 * deadline or until changed_ is notified. The mutex guards running_ and stopping_, and is released
 * while a report is built and while the handler runs. The wrapped bodies use the watch, so it must
 * outlive them.
 */
#include "supervision/time_limit_watch.hpp"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "panic/backtrace.hpp"
#include "panic/backtrace_markers.hpp"
#include "panic/backtrace_mode.hpp"
#include "panic/captured_view.hpp"
#include "panic/thread_identity.hpp"
#include "panic/thread_stack_request.hpp"

namespace qor {
namespace {

// How long a test's thread has to answer for its stack.
constexpr auto stack_answer_wait = std::chrono::milliseconds(1000);

// Returns a copy, so the text outlives the view, which ends with the if statement.
std::string captured_so_far(const TestContext& context) {
    if (!context.capture())
        return {};
    if (const CaptureBuffer::LockedView view = captured_view(context))
        return std::string(view.bytes());
    return "note: the test's output so far cannot be shown: its capture stayed in use\n";
}

}  // namespace

IoResult<std::unique_ptr<TimeLimitWatch>> TimeLimitWatch::start(std::chrono::seconds limit,
                                                                TimeOutHandler on_time_out) {
    QOR_TRY(prepare_thread_stack_requests());
    std::unique_ptr<TimeLimitWatch> watch(new TimeLimitWatch(limit, std::move(on_time_out)));
    try {
        // The raw pointer stays good when the unique_ptr is moved to the caller, since the watch
        // itself does not move, and the destructor joins the thread before the members go.
        watch->thread_ = std::thread([raw = watch.get()] { raw->watch_thread_main(); });
    } catch (const std::system_error& error) {
        return IoError::os(error.code().value());
    }
    return watch;
}

TimeLimitWatch::TimeLimitWatch(std::chrono::seconds limit, TimeOutHandler on_time_out)
    : limit_(limit), on_time_out_(std::move(on_time_out)) {}

TimeLimitWatch::~TimeLimitWatch() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, so that the watch thread cannot miss it between testing stopping_
        // and starting to wait.
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

TestBody TimeLimitWatch::watched(std::size_t test_id, TestBody body) {
    return [this, test_id, body = std::move(body)] {
        struct Watching {
            TimeLimitWatch& watch;
            std::size_t test_id;
            // A destructor, so that the entry also goes when the body leaves by an exception.
            ~Watching() { watch.end(test_id); }
        };
        begin(test_id);
        const Watching watching{*this, test_id};
        // Through the marker again: short backtraces hide this wrapper as
        // they hide the rest of the harness around a body.
        call_body_through_marker(body);
    };
}

void TimeLimitWatch::begin(std::size_t test_id) {
    {
        const std::lock_guard lock(mutex_);
        // Must run on the thread that runs the body, whose identity and context are recorded here.
        // An entry under the same id is replaced, so tests running at once need different ids.
        running_[test_id] = Running{.thread = ::pthread_self(),
                                    .thread_id = current_thread_id(),
                                    .context = current_test_context(),
                                    .deadline = Clock::now() + limit_};
    }
    // The watch may be waiting with no deadline at all and has to learn of this one.
    changed_.notify_all();
}

void TimeLimitWatch::end(std::size_t test_id) {
    std::unique_lock lock(mutex_);
    const auto found = running_.find(test_id);
    if (found == running_.end())
        return;
    // The watch may be signalling this very thread: it must not end before.
    changed_.wait(lock, [&found] { return !found->second.inspected; });
    running_.erase(found);
    lock.unlock();
    changed_.notify_all();
}

// Call with the mutex held. It gives the first unreported test whose deadline has passed, or
// end(); only with end() does next cover the whole map. With deadlines 5 s and 2 s away, next is
// the one 2 s away.
std::map<std::size_t, TimeLimitWatch::Running>::iterator TimeLimitWatch::due(
    Clock::time_point& next) {
    const Clock::time_point now = Clock::now();
    next = Clock::time_point::max();
    for (auto test = running_.begin(); test != running_.end(); ++test) {
        if (test->second.timed_out)
            continue;
        if (test->second.deadline <= now)
            return test;
        next = std::min(next, test->second.deadline);
    }
    return running_.end();
}

// Every test due by the time the report leaves goes in it: the parent ends
// the process at the first report, and tests that ran out together (started
// together) should all show where they were.
void TimeLimitWatch::watch_thread_main() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        Clock::time_point next;
        std::vector<std::pair<std::size_t, std::string>> timed_out;
        for (auto test = due(next); test != running_.end(); test = due(next)) {
            Running& running = test->second;
            // Set before the lock is released, so that due() does not hand out the same test
            // again.
            running.timed_out = true;
            // Makes end() wait, which keeps both the entry and the test's thread in place while
            // the mutex is free.
            running.inspected = true;
            lock.unlock();
            std::string output = time_out_text(running);
            lock.lock();
            running.inspected = false;
            changed_.notify_all();
            timed_out.emplace_back(test->first, std::move(output));
        }
        if (!timed_out.empty()) {
            lock.unlock();
            for (auto& [test_id, output] : timed_out)
                on_time_out_(test_id, std::move(output));
            lock.lock();
        } else if (next == Clock::time_point::max()) {
            // Nothing was due, so the lock has been held since stopping_ was tested and no
            // notification is lost. A spurious wake only repeats the scan.
            changed_.wait(lock);
        } else {
            changed_.wait_until(lock, next);
        }
    }
}

// Runs without the mutex, as the wait for the stack may take up to stack_answer_wait.
std::string TimeLimitWatch::time_out_text(const Running& test) const {
    std::string text = test.context ? captured_so_far(*test.context) : std::string();
    const std::string_view name =
        test.context ? std::string_view(test.context->test().name) : std::string_view("<unnamed>");
    text += fmt::format("\nthread '{}' ({}) ran past the time limit of {} s\n", name,
                        test.thread_id, limit_.count());
    const std::optional<std::vector<BacktraceFrame>> frames =
        request_thread_stack(test.thread, stack_answer_wait);
    if (!frames) {
        text += "its stack cannot be shown: the thread did not answer\n";
        return text;
    }
    // A hang has no other clue to where it is: the stack is always shown.
    const BacktraceMode mode =
        backtrace_mode() == BacktraceMode::off ? BacktraceMode::short_ : backtrace_mode();
    TextDestination destination;
    (void)write_collected_backtrace(destination, mode, *frames);
    return text + destination.text;
}

}  // namespace qor
