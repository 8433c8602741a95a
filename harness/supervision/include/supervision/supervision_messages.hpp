// The bytes a supervised run's two processes exchange: the plan the parent
// hands its child, and the messages the child sends back while it runs it.
// Both ends are the same executable on the same machine, so numbers travel
// in the machine's own byte order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/run_event.hpp"
#include "supervision/child_output.hpp"

namespace qor {

//! One test the child is to run: where it is in the test table, and its id.
struct PlannedTest {
    std::size_t table_index = 0;
    std::size_t test_id = 0;
    bool operator==(const PlannedTest&) const = default;
};

//! What the child runs: these tests in this order, on this many threads.
struct RunPlan {
    std::size_t thread_count = 1;
    std::vector<PlannedTest> tests;
    bool operator==(const RunPlan&) const = default;
};

//! What the child tells its parent. A Result's completion leaves `meta`
//! empty: the parent knows it from the test id.
struct ChildMessage {
    //! The test's body is about to run (the run loop's Wait).
    struct Started {
        std::size_t test_id = 0;
    };
    //! The test has run longer than the long-running warning period.
    struct LongRunning {
        std::size_t test_id = 0;
    };
    struct Result {
        TestCompletion completion;
    };
    //! What has been sent must be reported now.
    struct Flush {};
    //! The child's output files had grown this far before the messages
    //! that follow: the bytes up to here come first.
    struct Output {
        OutputSizes sizes;
    };
    //! A test's captured output, sent just before a panic ends the process.
    struct CrashOutput {
        std::size_t test_id = 0;
        std::string output;
    };
    //! The plan has been run; the child ends next.
    struct Done {};
    //! A test ran past its time limit: what its failure shows (its captured
    //! output so far and where its thread was). The parent ends the child.
    struct TimedOut {
        std::size_t test_id = 0;
        std::string output;
    };
    std::variant<Started, LongRunning, Result, Flush, Output, CrashOutput, Done, TimedOut> value;
};

//! Appends `plan` to `out` as one length-prefixed record.
void append_plan(std::string& out, const RunPlan& plan);

//! The plan encoded in `record` (without its length prefix); nothing when
//! the bytes are not a plan.
std::optional<RunPlan> decode_plan(std::string_view record);

//! The length prefix `append_plan` writes, in bytes.
inline constexpr std::size_t plan_length_size = sizeof(std::size_t);

//! Appends `message` to `out`.
void append_message(std::string& out, const ChildMessage& message);

//! Takes messages out of a byte stream that arrives in pieces of any size.
class ChildMessageDecoder {
  public:
    //! Adds bytes read from the channel.
    void feed(std::string_view bytes);
    //! The next complete message; nothing while it has not fully arrived.
    //! Sets `corrupt` (and returns nothing) when the bytes are no message.
    std::optional<ChildMessage> next(bool& corrupt);
    //! Whether bytes of an incomplete message are waiting.
    bool has_partial() const { return read_ < buffer_.size(); }

  private:
    std::string buffer_;
    std::size_t read_ = 0;
};

}  // namespace qor
