// A program that panics in one chosen way, for the panic report tests:
//   panic_probe <scenario>
// Each scenario runs on a harness-style thread (named, with a stack guard,
// the body called through catch_panic) unless it is about the main thread.
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "core/fd_output.hpp"
#include "core/process_exit.hpp"
#include "panic/backtrace_markers.hpp"
#include "panic/panic.hpp"
#include "panic/panic_report.hpp"
#include "panic/stack_guard.hpp"
#include "panic/test_context.hpp"
#include "panic/thread_identity.hpp"
#include "qor/check.hpp"
#include "qor/panic.hpp"
#include "qor/run_suite.hpp"

namespace {

using Body = void (*)();

// Runs `body` the way the run loop runs a test body: on a new thread with a
// name and a stack guard, panics caught. Writes "caught\n" to stdout when one was.
void run_on_harness_thread(std::string_view name, Body body) {
    std::thread thread([name, body] {
        const qor::ThreadStackGuard guard;
        if (!name.empty())
            qor::set_current_thread_name(name);
        if (qor::catch_panic(body))
            (void)qor::write_all_fd(1, "caught\n");
    });
    thread.join();
}

void probe_failing_body() {
    QOR_PANIC("probe failed with code {}", 7);
}

void probe_second_failing_body() {
    QOR_PANIC("second probe failed");
}

void probe_multiline_body() {
    QOR_PANIC("first line\nsecond line");
}

void probe_long_message_body() {
    QOR_PANIC("{}", std::string(600, 'x'));
}

void probe_check_body() {
    QOR_CHECK_EQ(1 + 1, 3);
}

void probe_value_body() {
    qor::panic_with_value(42);
}

void probe_std_exception_body() {
    throw std::runtime_error("runner vanished");
}

void probe_int_exception_body() {
    throw 7;
}

struct PanicsWhenDestroyed {
    ~PanicsWhenDestroyed() noexcept(false) { QOR_PANIC("destructor panicked"); }
};

void probe_destructor_body() {
    const PanicsWhenDestroyed guard;
    QOR_PANIC("first panic");
}

void probe_non_unwinding_body() {
    qor::raise_panic({qor::FailurePayload::FixedText{"cannot unwind here"}}, {"probe.cpp", 1, 2},
                     false);
}

// Recursion that no optimiser may turn into a loop: each frame keeps a live
// buffer. The limit is never reached; it only keeps the compiler from
// rejecting the recursion as endless.
__attribute__((noinline)) std::size_t recurse_deeply(std::size_t depth, std::size_t limit) {
    volatile char frame[512];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    if (depth == limit)
        return static_cast<unsigned char>(frame[0]);
    return recurse_deeply(depth + 1, limit) + static_cast<unsigned char>(frame[0]);
}

void probe_overflow_body() {
    (void)recurse_deeply(0, SIZE_MAX);
}

// The panic lies inside a start-of-hiding call that is itself inside an
// end-of-hiding call: a short backtrace leaves out the frames in between.
void probe_hidden_middle_body() {
    auto panics = [] { probe_failing_body(); };
    auto hides_callers = [&panics] { qor::begin_short_backtrace(panics); };
    qor::end_short_backtrace(hides_callers);
}

// Two panics with the backtrace setting changed between them.
void probe_mode_change_body() {
    run_on_harness_thread("probe_worker", probe_failing_body);
    if (::setenv("QOR_BACKTRACE", "full", 1) != 0)
        QOR_PANIC("cannot change QOR_BACKTRACE");
    run_on_harness_thread("probe_worker_2", probe_second_failing_body);
}

// Captures the body's output; prints the capture's contents after the body.
void probe_captured_body() {
    auto buffer = std::make_shared<qor::CaptureBuffer>();
    {
        const qor::TestContextScope scope(
            std::make_shared<qor::TestContext>(qor::TestIdentity{.name = "probe"}, buffer));
        (void)qor::catch_panic(probe_failing_body);
    }
    (void)qor::write_all_fd(1, "captured:" + buffer->contents());
}

// Captured output followed by a panic that cannot unwind, as inside a run.
void probe_captured_abort_body() {
    const qor::TestContextScope scope(std::make_shared<qor::TestContext>(
        qor::TestIdentity{.name = "probe"}, std::make_shared<qor::CaptureBuffer>()));
    qor::capture_print("printed by the test\n");
    probe_non_unwinding_body();
}

void run_scenario(std::string_view scenario) {
    if (scenario == "thread") {
        run_on_harness_thread("probe_worker", probe_failing_body);
        run_on_harness_thread("probe_worker_2", probe_second_failing_body);
    } else if (scenario == "hidden-middle") {
        run_on_harness_thread("probe_worker", probe_hidden_middle_body);
    } else if (scenario == "mode-change") {
        probe_mode_change_body();
    } else if (scenario == "unnamed") {
        run_on_harness_thread("", probe_failing_body);
    } else if (scenario == "main") {
        probe_failing_body();
    } else if (scenario == "multiline") {
        run_on_harness_thread("probe_worker", probe_multiline_body);
    } else if (scenario == "long") {
        run_on_harness_thread("probe_worker", probe_long_message_body);
    } else if (scenario == "check") {
        run_on_harness_thread("probe_worker", probe_check_body);
    } else if (scenario == "value") {
        run_on_harness_thread("probe_worker", probe_value_body);
    } else if (scenario == "std-exception") {
        run_on_harness_thread("probe_worker", probe_std_exception_body);
    } else if (scenario == "int-exception") {
        run_on_harness_thread("probe_worker", probe_int_exception_body);
    } else if (scenario == "destructor") {
        run_on_harness_thread("probe_worker", probe_destructor_body);
    } else if (scenario == "non-unwinding") {
        run_on_harness_thread("probe_worker", probe_non_unwinding_body);
    } else if (scenario == "overflow") {
        run_on_harness_thread("probe_overflower", probe_overflow_body);
    } else if (scenario == "overflow-main") {
        probe_overflow_body();
    } else if (scenario == "overflow-reused") {
        // The first thread leaves its alternate stack behind for the second.
        run_on_harness_thread("probe_worker", [] {});
        run_on_harness_thread("probe_overflower", probe_overflow_body);
    } else if (scenario == "captured") {
        run_on_harness_thread("probe_worker", probe_captured_body);
    } else if (scenario == "captured-abort") {
        const qor::CaptureFlushOnAbort flush_on_abort;
        run_on_harness_thread("probe_worker", probe_captured_abort_body);
    } else if (scenario == "panic-in-report") {
        (void)qor::install_report_routine(std::make_shared<const qor::PanicReportRoutine>(
            [](const qor::PanicRecord&) { QOR_PANIC("the report failed"); }));
        run_on_harness_thread("probe_worker", probe_failing_body);
    } else {
        QOR_PANIC("unknown scenario {}", scenario);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qor::start_process();
    const std::string_view scenario = argc > 1 ? argv[1] : "";
    if (!qor::run_main_thread_guarded([scenario] { run_scenario(scenario); }))
        qor::exit_process(101);
    return 0;
}
