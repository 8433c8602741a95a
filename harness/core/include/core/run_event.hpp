// What the run loop tells the run reporter, one event at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/captured_bytes.hpp"
#include "core/outcome.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! The record a finished test sends back to the run loop.
struct TestCompletion {
    //! 0-based position in the selection, counted before any shuffling.
    std::size_t test_id = 0;
    TestMeta meta;
    Outcome outcome;
    //! How long the body ran; only when the run measures time and the body ran.
    std::optional<std::chrono::nanoseconds> duration;
    //! Everything captured while the body ran; not necessarily valid text.
    CapturedBytes output;
    //! How long the body ran, measured whether or not the run reports time;
    //! nothing when the body did not run.
    std::optional<std::chrono::nanoseconds> run_time;
    //! The message of the panic that ended the body (a placeholder for a
    //! payload that is not text); nothing when the body returned.
    std::optional<std::string> panic_message;
};

struct RunEvent {
    struct FilteredOut {
        std::size_t count = 0;
    };
    struct Filtered {
        std::size_t count = 0;
        std::optional<std::uint64_t> shuffle_seed;
    };
    struct Wait {
        TestMeta meta;
    };
    struct Timeout {
        TestMeta meta;
    };
    struct Result {
        TestCompletion completion;
    };
    //! The loop is about to start a test or to wait for one: what has been
    //! reported so far must be out.
    struct Flush {};
    //! Something went wrong in the run outside every test (a crash no
    //! running test can be charged with, a test process that ended after its
    //! last result): the run fails, its results kept.
    struct RunError {
        std::string message;
    };
    std::variant<FilteredOut, Filtered, Wait, Timeout, Result, Flush, RunError> value;
};

}  // namespace qor
