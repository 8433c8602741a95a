/*
 * Turns failures, skips and traces into counts on the running test and into texts handed to qor. A
 * CurrentTestScope installs a TestState as the thread's running_state; assigning a Message to a
 * FailureReporter then updates that state, and queries such as HasFatalFailure() read it.
 * ScopedTrace maintains a per-thread stack whose entries are appended to each failure text.
 * Without a running state a failure is still recorded, but nothing is counted and the queries
 * answer false.
 */
#include <string>
#include <vector>

#include "gtest/compat/assertions.hpp"
#include "gtest/compat/failure.hpp"
#include "gtest/compat/test.hpp"
#include "qor/check.hpp"
#include "qor/print.hpp"
#include "run_facts.hpp"
#include "test_state.hpp"

namespace testing {
namespace {

// Per thread by nature: a test's state and traces belong to the thread that
// runs it, and tests run on many threads at once.
thread_local detail::TestState* running_state = nullptr;
thread_local std::vector<std::string> active_traces;

// Lists the innermost trace first by walking the stack backwards: after pushes of A and then B,
// the text is followed by B, then A. With no active trace the text comes back unchanged.
std::string with_traces(std::string text) {
    for (auto trace = active_traces.rbegin(); trace != active_traces.rend(); ++trace)
        text += "\n  trace: " + *trace;
    return text;
}

}  // namespace

namespace detail {

TestState* current_test_state() {
    return running_state;
}

// Remembers the state it replaces so that scopes can nest; the destructor puts it back.
// running_state is only a pointer, so `state` must outlive the scope, and scopes must end in
// reverse order on the thread that began them.
CurrentTestScope::CurrentTestScope(TestState& state) : previous_(running_state) {
    running_state = &state;
}

CurrentTestScope::~CurrentTestScope() {
    running_state = previous_;
}

void FailureReporter::operator=(const Message& message) const {
    std::string text = text_;
    const std::string streamed = message.GetString();
    if (kind_ == FailureKind::skip) {
        const std::string skip_text = streamed.empty() ? text : text + ": " + streamed;
        if (running_state != nullptr) {
            // Counts a skip once per test, and only while the test has no failure, so that it is
            // not counted as both. With keeps_skip_text set it is not counted here at all.
            if (!running_state->skipped && !running_state->keeps_skip_text &&
                running_state->fatal_failures + running_state->nonfatal_failures == 0)
                detail::count_skipped_test();
            running_state->skipped = true;
            if (running_state->keeps_skip_text) {
                running_state->skip_text = skip_text;
                return;
            }
        }
        qor::println("{}", skip_text);
        return;
    }
    if (!streamed.empty())
        text += "\n" + streamed;
    if (running_state != nullptr) {
        // A test counts as failed from its first failure on; a skipped
        // test that fails counts as failed.
        if (running_state->fatal_failures + running_state->nonfatal_failures == 0) {
            // Has to run before the increments below, because the zero sum is what marks the first
            // failure.
            count_failed_test();
            if (running_state->skipped && !running_state->keeps_skip_text)
                uncount_skipped_test();
        }
        if (kind_ == FailureKind::fatal)
            ++running_state->fatal_failures;
        else
            ++running_state->nonfatal_failures;
    }
    qor::detail::record_failed_check(with_traces(std::move(text)), where_);
}

int fatal_failure_count() {
    return running_state == nullptr ? 0 : running_state->fatal_failures;
}

AssertionResult failed_check(const char* checked, const std::string& details) {
    return AssertionFailure() << qor::detail::check_failure_text(checked, details);
}

std::string comparison_details(const std::string& left, const std::string& right) {
    return qor::detail::comparison_details(left, right);
}

AssertionResult truth(const AssertionResult& result, const char* checked, bool expected) {
    // With `expected` false, a result that converts to true is the failing case, since true ==
    // false does not hold. The result's own message goes into the failure text.
    if (static_cast<bool>(result) == expected)
        return AssertionSuccess();
    return failed_check(checked, std::string("\n") + result.message());
}

std::string failure_at_text(const char* file, int line) {
    return std::string("explicit failure at ") + (file == nullptr ? "(null)" : file) + ":" +
           std::to_string(line);
}

}  // namespace detail

ScopedTrace::~ScopedTrace() {
    active_traces.pop_back();
}

void ScopedTrace::push(const char* file, int line, const std::string& message) {
    active_traces.push_back(std::string(file) + ":" + std::to_string(line) + ": " + message);
}

AssertionResult AssertionSuccess() {
    return AssertionResult(true);
}

AssertionResult AssertionFailure() {
    return AssertionResult(false);
}

AssertionResult AssertionFailure(const Message& message) {
    return AssertionFailure() << message.GetString();
}

bool Test::HasFatalFailure() {
    return running_state != nullptr && running_state->fatal_failures > 0;
}

bool Test::HasNonfatalFailure() {
    return running_state != nullptr && running_state->nonfatal_failures > 0;
}

bool Test::HasFailure() {
    return HasFatalFailure() || HasNonfatalFailure();
}

bool Test::IsSkipped() {
    return running_state != nullptr && running_state->skipped;
}

void Test::RecordProperty(const std::string& key, const std::string& value) {
    qor::println("property {}={}", key, value);
}

void Test::RecordProperty(const std::string& key, long long value) {
    RecordProperty(key, std::to_string(value));
}

}  // namespace testing
