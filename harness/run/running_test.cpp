#include "run/running_test.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/io_error.hpp"
#include "panic/panic.hpp"
#include "panic/panic_report.hpp"
#include "panic/test_context.hpp"
#include "qor/panic.hpp"
#include "run/forked_child.hpp"
#include "run/outcome_rules.hpp"
#include "run/stack_size_setting.hpp"

namespace qor {
namespace {

using Clock = std::chrono::steady_clock;

// A test that recorded failed checks never passes: not even when it expected
// a panic and got one (its own, or the one that ends a body with failed
// checks). A failed QOR_CHECK whose panic ended the body is that panic, not a
// recorded check; one whose panic test code caught stays recorded.
Outcome with_failed_checks(Outcome outcome, std::size_t failed_checks) {
    if (failed_checks != 0 && outcome.kind == Outcome::Kind::ok)
        return Outcome::failed_with_message(failed_checks_message(failed_checks));
    return outcome;
}

// A test whose threads panicked never passes either: their reports are in its
// output, and nothing else tells the test they failed.
Outcome with_panicked_threads(Outcome outcome, std::size_t panicked_threads) {
    if (panicked_threads != 0 && outcome.kind == Outcome::Kind::ok)
        return Outcome::failed_with_message(
            fmt::format("{} thread(s) started by the test panicked", panicked_threads));
    return outcome;
}

// A test whose printed output could not all be kept fails, whatever its body
// did: its report would show less than it printed, and silently so. The
// reason joins one the outcome already has.
Outcome with_dropped_output(Outcome outcome, std::size_t kept, std::size_t dropped) {
    if (dropped == 0)
        return outcome;
    std::string reason = fmt::format(
        "the captured output could not be kept past {} bytes: no memory for the {} bytes "
        "printed after them",
        kept, dropped);
    if (outcome.kind == Outcome::Kind::failed_with_message)
        reason = fmt::format("{}; {}", outcome.message, reason);
    return Outcome::failed_with_message(std::move(reason));
}

// Sends a test's completion, once. A test's thread that ends without returning
// from the body (pthread_exit and cancellation unwind it) still sends one,
// from the destructor the unwinding runs: the run would wait for it for ever.
class CompletionOnce {
  public:
    CompletionOnce(std::size_t test_id, const TestMeta& meta, CompletionChannel& sender,
                   const TestContext& context)
        : test_id_(test_id), meta_(meta), sender_(sender), context_(context) {}
    ~CompletionOnce() {
        if (!sent_)
            send(Outcome::failed_with_message("the test's thread exited without returning"), {});
    }
    CompletionOnce(const CompletionOnce&) = delete;
    CompletionOnce& operator=(const CompletionOnce&) = delete;

    //! What the body's run left besides its outcome; empty when it did not return.
    struct Measured {
        //! The duration reports show: only when the run reports time.
        std::optional<std::chrono::nanoseconds> duration;
        //! How long the body ran, always measured (the report file shows it).
        std::optional<std::chrono::nanoseconds> run_time;
        std::optional<std::string> panic_message;
    };

    void send(Outcome outcome, Measured measured) {
        sent_ = true;
        const SharedCapture& capture = context_.capture();
        TakenCapture taken = capture ? capture->take_contents() : TakenCapture{};
        outcome = with_dropped_output(std::move(outcome), taken.kept.size(), taken.dropped);
        sender_.send(TestCompletion{.test_id = test_id_,
                                    .meta = meta_,
                                    .outcome = std::move(outcome),
                                    .duration = measured.duration,
                                    .output = std::move(taken.kept),
                                    .run_time = measured.run_time,
                                    .panic_message = std::move(measured.panic_message)});
    }

  private:
    std::size_t test_id_;
    const TestMeta& meta_;
    CompletionChannel& sender_;
    const TestContext& context_;
    bool sent_ = false;
};

}  // namespace

// With the C++ runtime linked in statically, the executable's unwinder fills
// its register table on the first exception the process throws. glibc unwinds
// a thread that calls pthread_exit or is cancelled through the shared
// unwinder, which calls the executable's personality routine: before any
// throw, that routine finds the table empty and aborts the process. One throw
// before the first test starts fills it; it is process-wide, as the table is.
void prepare_thread_exit_unwinding() {
    static const bool prepared = [] {
        try {
            throw 0;
        } catch (int) {
        }
        return true;
    }();
    (void)prepared;
}

StartedTest start_test(const RunConfig& config, bool force_ignore, std::size_t test_id,
                       const TestCase& test, const CompletionSender& sender,
                       const std::shared_ptr<StartGate>& gate) {
    if (force_ignore || test.meta.ignored) {
        sender->send(
            TestCompletion{.test_id = test_id, .meta = test.meta, .outcome = Outcome::ignored()});
        return {};
    }
    auto run = [test_id, meta = test.meta, no_capture = config.no_capture,
                policy = config.time_thresholds, body = test.body, sender](StartGate* gate) {
        run_body(test_id, meta, no_capture, policy, body, *sender, gate);
    };
    IoResult<HarnessThread> spawned =
        HarnessThread::spawn(ThreadOptions{.name = test.meta.name, .stack_size = test_stack_size()},
                             [run, gate] { run(gate.get()); });
    if (spawned)
        return {.thread = std::move(spawned.value())};

    const IoError& error = spawned.error();
    // Out of threads for now: the test still runs, on the caller's thread.
    if (error.is_os() && error.os_code() == EAGAIN)
        return {.run_here = [run] { run(nullptr); }};
    QOR_PANIC("failed to spawn thread to run test: {}", os_error_text(error.os_code()));
}

void run_body(std::size_t test_id, const TestMeta& meta, bool no_capture,
              const std::optional<TimingPolicy>& policy, const TestBody& body,
              CompletionChannel& sender, StartGate* gate) {
    const auto context = std::make_shared<TestContext>(
        TestIdentity{meta.name, meta.source_path, meta.start_line, meta.start_col},
        no_capture ? nullptr : std::make_shared<CaptureBuffer>());
    CompletionOnce completion(test_id, meta, sender, *context);
    std::optional<FailurePayload> payload;
    CompletionOnce::Measured measured;
    {
        // Removed afterwards: a body run on the main thread leaves that
        // thread as it was.
        const TestContextScope scope(context);
        // As late as can be: the report is likely out by now, and nothing waits.
        if (gate != nullptr)
            gate->wait_until_open();
        const Clock::time_point started = Clock::now();

        // Bodies return nothing, which counts as a passing status: only a
        // panic (or an escaping exception) leaves a payload. An exception is
        // placed at the test's definition, the one place known for it.
        payload = catch_panic(body, context->test().location());
        // A body that returned after failed checks fails now, with a panic
        // located at the first of them.
        if (!payload)
            payload = catch_panic(panic_if_checks_failed);
        // A child that the body forked has no run to report to.
        end_if_forked_child(payload.has_value());

        measured.run_time =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started);
        if (policy)
            measured.duration = measured.run_time;
        if (payload)
            measured.panic_message =
                std::string(payload->text().value_or(non_text_payload_message));
    }

    Outcome outcome = with_panicked_threads(
        with_failed_checks(classify_outcome(meta, payload, policy, measured.duration),
                           context->checks().count()),
        context->panicked_threads());
    completion.send(std::move(outcome), std::move(measured));
}

void join_test(TestThreadHandle& handle, TestCompletion& completion) {
    if (!handle)
        return;
    const bool panicked = handle->join();
    if (panicked && completion.outcome.kind == Outcome::Kind::ok) {
        completion.outcome = Outcome::failed_with_message("panicked after reporting success");
    }
}

}  // namespace qor
