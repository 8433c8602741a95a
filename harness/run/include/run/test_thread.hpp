// Starting one test, running its body with capture and timing, and joining it.
#pragma once

#include <cstddef>
#include <optional>

#include "core/run_config.hpp"
#include "core/run_event.hpp"
#include "qor/test_case.hpp"
#include "run/completion_channel.hpp"
#include "run/harness_thread.hpp"

namespace qor {

//! A started test's thread; nothing when the test was reported ignored or its
//! body ran on the calling thread.
using TestThreadHandle = std::optional<HarnessThread>;

//! Reports the test ignored (when `force_ignore` or its `ignored` flag says
//! so) or starts its body on a thread named after it. When the system is out
//! of threads the body runs on the calling thread instead; any other failure
//! to create the thread panics.
TestThreadHandle start_test(const RunConfig& config, bool force_ignore, std::size_t test_id,
                            const TestCase& test, const CompletionSender& sender);

//! Runs `body` on the calling thread, capturing its prints unless
//! `no_capture`, timing it when there is a policy, and sends its completion.
void run_body(std::size_t test_id, const TestMeta& meta, bool no_capture,
              const std::optional<TimingPolicy>& policy, TestBody body, CompletionChannel& sender);

//! Waits for the test's thread; a thread that panicked after its test
//! reported `Ok` turns the outcome into a failure.
void join_test(TestThreadHandle& handle, TestCompletion& completion);

}  // namespace qor
