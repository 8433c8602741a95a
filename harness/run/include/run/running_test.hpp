// Starting one test, running its body with capture and timing, and joining it.
#pragma once

#include <cstddef>
#include <optional>

#include "core/run_config.hpp"
#include "core/run_event.hpp"
#include "qor/test_case.hpp"
#include "run/completion_channel.hpp"
#include "run/harness_thread.hpp"
#include "run/start_gate.hpp"

namespace qor {

//! A started test's thread; nothing when the test was reported ignored or its
//! body ran on the calling thread.
using TestThreadHandle = std::optional<HarnessThread>;

struct StartedTest {
    TestThreadHandle thread;
    //! Set when the system was out of threads: the test's run, which the
    //! caller makes on its own thread once the gate would have opened.
    std::function<void()> run_here;
};

//! Readies the process for test threads that end by pthread_exit or
//! cancellation (see running_test.cpp); called once, before the first test starts.
void prepare_thread_exit_unwinding();

//! Reports the test ignored (when `force_ignore` or its `ignored` flag says
//! so) or starts a thread named after it that runs the body, once `gate`
//! opens when there is one. Any failure to create the thread other than a
//! lack of threads panics.
StartedTest start_test(const RunConfig& config, bool force_ignore, std::size_t test_id,
                       const TestCase& test, const CompletionSender& sender,
                       const std::shared_ptr<StartGate>& gate);

//! Runs `body` on the calling thread, capturing its prints unless
//! `no_capture`, timing it when there is a policy, and sends its completion.
//! With a gate, the body waits for it to open. A body that ends the thread
//! instead of returning (pthread_exit, cancellation) fails the test with "the
//! test's thread exited without returning".
void run_body(std::size_t test_id, const TestMeta& meta, bool no_capture,
              const std::optional<TimingPolicy>& policy, const TestBody& body,
              CompletionChannel& sender, StartGate* gate);

//! Waits for the test's thread; a thread that panicked after its test
//! reported `Ok` turns the outcome into a failure.
void join_test(TestThreadHandle& handle, TestCompletion& completion);

}  // namespace qor
