#include "run/test_thread.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/io_error.hpp"
#include "panic/capture.hpp"
#include "panic/check_record.hpp"
#include "panic/panic.hpp"
#include "panic/panic_report.hpp"
#include "qor/panic.hpp"
#include "run/current_test.hpp"
#include "run/outcome_rules.hpp"
#include "run/test_stack_size.hpp"

namespace qor {
namespace {

using Clock = std::chrono::steady_clock;

// A test that recorded failed checks never passes: not even when it expected
// a panic and got one (its own, or the one that ends a body with failed checks).
Outcome with_failed_checks(Outcome outcome, std::size_t failed_checks) {
    if (failed_checks != 0 && outcome.kind == Outcome::Kind::ok)
        return Outcome::failed_with_message(failed_checks_message(failed_checks));
    return outcome;
}

}  // namespace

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
              const std::optional<TimingPolicy>& policy, TestBody body, CompletionChannel& sender,
              StartGate* gate) {
    const auto buffer = std::make_shared<CaptureBuffer>();
    if (!no_capture)
        set_thread_capture(buffer);
    const auto test = std::make_shared<const CurrentTest>(
        CurrentTest{meta.name, meta.source_path, meta.start_line, meta.start_col});
    // Restored afterwards: a body run on the main thread leaves it as it was.
    const SharedCurrentTest previous_test = set_current_test(test);
    const auto checks = std::make_shared<CheckRecord>();
    set_thread_check_record(checks);
    // As late as can be: the report is likely out by now, and nothing waits.
    if (gate != nullptr)
        gate->wait_until_open();
    const Clock::time_point started = Clock::now();

    // Bodies return nothing, which counts as a passing status: only a panic
    // (or an escaping exception) leaves a payload. An exception is placed at
    // the test's definition, the one place known for it.
    std::optional<FailurePayload> payload = catch_panic(body, test->location());
    // A body that returned after failed checks fails now, with a panic
    // located at the first of them.
    if (!payload)
        payload = catch_panic(panic_if_checks_failed);

    const auto run_time =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started);
    // The reports show a duration only when the run reports time.
    const std::optional<std::chrono::nanoseconds> duration =
        policy ? std::optional(run_time) : std::nullopt;
    std::optional<std::string> panic_message;
    if (payload)
        panic_message = std::string(payload->text().value_or(non_text_payload_message));
    set_thread_check_record(nullptr);
    set_thread_capture(nullptr);
    set_current_test(previous_test);

    Outcome outcome =
        with_failed_checks(classify_outcome(meta, payload, policy, duration), checks->count());
    sender.send(TestCompletion{.test_id = test_id,
                               .meta = meta,
                               .outcome = std::move(outcome),
                               .duration = duration,
                               .output = buffer->take_contents(),
                               .run_time = run_time,
                               .panic_message = std::move(panic_message)});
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
