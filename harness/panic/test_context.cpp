#include "panic/test_context.hpp"

#include <atomic>
#include <utility>

#include "panic/panic.hpp"

namespace qor {
namespace {

// Process-wide: set once when any thread first installs a context that
// captures, so a process that never captures pays a single relaxed load per print.
std::atomic<bool> capture_ever_installed{false};

// Per-thread by nature: the context of the test this thread works for.
thread_local SharedTestContext installed_context;

}  // namespace

TestContext::TestContext(TestIdentity test, SharedCapture capture)
    : test_(std::move(test)), capture_(std::move(capture)) {}

const SharedTestContext& current_test_context() {
    return installed_context;
}

TestContextScope::TestContextScope(SharedTestContext context) {
    if (context && context->capture() && !capture_ever_installed.load(std::memory_order_relaxed))
        capture_ever_installed.store(true, std::memory_order_relaxed);
    previous_ = std::exchange(installed_context, std::move(context));
}

TestContextScope::~TestContextScope() {
    installed_context = std::move(previous_);
}

std::optional<FailurePayload> run_in_test_context(const SharedTestContext& context,
                                                  const std::function<void()>& entry) {
    const TestContextScope scope(context);
    return catch_panic(entry, context ? std::optional(context->test().location()) : std::nullopt);
}

void forget_test_context() {
    installed_context.reset();
}

bool capture_print(std::string_view text) {
    if (!capture_ever_installed.load(std::memory_order_relaxed))
        return false;
    if (!installed_context || !installed_context->capture())
        return false;
    installed_context->capture()->append(text);
    return true;
}

}  // namespace qor
