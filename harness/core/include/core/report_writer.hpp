// The interface every report format implements, and the counters it reads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/captured_bytes.hpp"
#include "core/io_error.hpp"
#include "core/run_event.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! The counts of a listing.
struct DiscoveryCounts {
    std::size_t tests = 0;
    std::size_t ignored = 0;
    //! Listed benchmarks: a suite defines none, so the listing always shows 0.
    static constexpr std::size_t benchmarks = 0;
};

//! A test's descriptive fields with its captured output and what follows it.
struct ReportedTest {
    TestMeta meta;
    CapturedBytes output;
    //! `failure_note(message)` for a test that failed with a message; else empty.
    std::string note = {};
};

//! What follows the captured output of a test that failed with `message`.
inline std::string failure_note(std::string_view message) {
    return "note: " + std::string(message);
}

//! Counters and lists of one run, kept by the run reporter.
struct RunState {
    std::size_t total_count = 0;
    std::size_t passed_count = 0;
    std::size_t failed_count = 0;
    std::size_t ignored_count = 0;
    std::size_t filtered_out_count = 0;
    //! Benchmarks measured: the harness runs none, so the summaries always show 0.
    static constexpr std::size_t measured_count = 0;
    std::optional<std::chrono::nanoseconds> elapsed;
    std::vector<ReportedTest> passed_tests;
    std::vector<ReportedTest> failed_tests;
    std::vector<ReportedTest> ignored_tests;
    std::vector<ReportedTest> time_failed_tests;
    bool show_output = false;
    //! What went wrong in the run outside every test, such as a crash on a
    //! thread of no running test: it fails the run whatever the counts say.
    std::optional<std::string> run_error;

    //! Whether the run passed: no test failed and nothing went wrong outside them.
    bool passed() const { return failed_count == 0 && !run_error; }
};

//! A report format. The operations a format has nothing to do for default to
//! writing nothing; `end_run`, which decides whether the run passed, is
//! always the format's own.
class ReportWriter {
  public:
    virtual ~ReportWriter() = default;

    //! Called once before the first listed entry.
    virtual IoStatus begin_discovery() { return {}; }
    //! Called once per listed entry, in order; `entry_kind` is "test" or "benchmark".
    virtual IoStatus test_discovered(const TestMeta& /*meta*/, std::string_view /*entry_kind*/) {
        return {};
    }
    //! Called once after the last listed entry.
    virtual IoStatus end_discovery(const DiscoveryCounts& /*counts*/) { return {}; }
    //! Called once before any other run operation.
    virtual IoStatus begin_run(std::size_t /*test_count*/,
                               std::optional<std::uint64_t> /*shuffle_seed*/) {
        return {};
    }
    //! Called immediately before a test starts.
    virtual IoStatus test_started(const TestMeta& /*meta*/) { return {}; }
    //! Called at most once per test, when it has run past the warning period.
    virtual IoStatus test_timed_out(const TestMeta& /*meta*/) { return {}; }
    //! Called once per started test; `state` does not yet count this test.
    //! `test_started` and `test_finished` may hold what they write until `flush`.
    virtual IoStatus test_finished(const TestCompletion& /*completion*/,
                                   const RunState& /*state*/) {
        return {};
    }
    //! Writes out whatever the format holds. The run asks for it before a
    //! test can run and before it waits for one, so a held line never waits
    //! on a test, and lines that follow each other leave together.
    virtual IoStatus flush() { return {}; }
    //! Called last, at most once; writes the summary and says whether the run passed.
    virtual IoResult<bool> end_run(const RunState& state) = 0;
};

}  // namespace qor
