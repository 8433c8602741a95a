// What a thread carries while it works for a test: which test, where its
// prints go, the record of the test's failed checks, and how many of the
// threads it started ended by a panic. One context is
// shared by the test's thread and every thread that test code starts (they
// inherit it); it is installed on a thread by a TestContextScope. Reports use
// it to name the test a thread belongs to and to place what happened at the
// test's definition.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.hpp"
#include "panic/capture.hpp"
#include "panic/check_record.hpp"
#include "panic/panic_report.hpp"

namespace qor {

//! The test a thread works for: its name and where it is defined.
struct TestIdentity {
    std::string name;
    std::string source_path;
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    //! The test's definition as a report location; valid while this record lives.
    PanicLocation location() const { return {source_path, line, column}; }
};

class TestContext {
  public:
    //! A context for `test` whose prints go to `capture`, or to the streams when it is null.
    TestContext(TestIdentity test, SharedCapture capture);

    const TestIdentity& test() const { return test_; }
    //! Where prints go; null when the test's output is not captured.
    const SharedCapture& capture() const { return capture_; }
    //! The failed checks of the test, recorded by all of its threads.
    CheckRecord& checks() { return checks_; }
    const CheckRecord& checks() const { return checks_; }
    //! Counts a thread that test code started through the system's thread
    //! facility and that ended by a panic: nobody else learns of it.
    void add_panicked_thread() { panicked_threads_.fetch_add(1, std::memory_order_relaxed); }
    //! How many such threads have ended by a panic so far.
    std::size_t panicked_threads() const {
        return panicked_threads_.load(std::memory_order_relaxed);
    }

  private:
    const TestIdentity test_;
    const SharedCapture capture_;
    CheckRecord checks_;
    std::atomic<std::size_t> panicked_threads_{0};
};

using SharedTestContext = std::shared_ptr<TestContext>;

//! The context installed on the calling thread; null when it works for no test.
const SharedTestContext& current_test_context();

//! Installs a context (or none) on the calling thread for the scope's life,
//! and puts back the one that was installed before.
class TestContextScope {
  public:
    explicit TestContextScope(SharedTestContext context);
    ~TestContextScope();
    TestContextScope(const TestContextScope&) = delete;
    TestContextScope& operator=(const TestContextScope&) = delete;

  private:
    SharedTestContext previous_;
};

//! Runs `entry` on the calling thread with `context` installed, and returns
//! the payload of a panic that escaped it. An exception other than a panic is
//! placed at the test's definition, as on the test's own thread.
std::optional<FailurePayload> run_in_test_context(const SharedTestContext& context,
                                                  const std::function<void()>& entry);

//! Removes the calling thread's context without putting another back: for
//! the one thread of a forked child, whose copy of the context nobody reads.
void forget_test_context();

//! Appends `text` to the capture of the calling thread's context when there
//! is one. Returns false when the text must go to the stream instead.
bool capture_print(std::string_view text);

}  // namespace qor
