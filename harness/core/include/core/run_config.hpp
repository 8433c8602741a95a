// The settings of one run, built once from the command line and environment.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qor/test_case.hpp"

namespace qor {

enum class IgnoredMode { skip, include, only };
enum class ReportFormat { pretty, terse, json, junit };
enum class ColorMode { auto_detect, always, never };

//! Warn and critical durations of one test kind; `warn <= critical`.
struct TimeLimits {
    std::chrono::nanoseconds warn{};
    std::chrono::nanoseconds critical{};
    bool operator==(const TimeLimits&) const = default;
};

//! The time settings of a run; exists only when time reporting is on.
//! How long a test runs before a Timeout warning is sent (parallel runs only).
inline constexpr std::chrono::nanoseconds long_running_warning_period = std::chrono::seconds(60);

struct TimingPolicy {
    bool enforce = false;
    TimeLimits unit;
    TimeLimits integration;
    TimeLimits doc;
    bool operator==(const TimingPolicy&) const = default;
};

//! One share of a run split across processes: the tests whose position among
//! the selected ones, sorted by name, leaves the remainder `index` when
//! divided by `total`. `index < total`.
struct Shard {
    std::size_t index = 0;
    std::size_t total = 1;
    bool operator==(const Shard&) const = default;
};

struct RunConfig {
    bool list_only = false;
    std::vector<std::string> filters;
    bool exact_match = false;
    bool skip_expected_panics = false;
    IgnoredMode ignored_mode = IgnoredMode::skip;
    bool run_plain_tests = true;
    bool run_benchmarks = false;
    std::optional<std::string> log_path;
    bool no_capture = false;
    ColorMode color_mode = ColorMode::auto_detect;
    ReportFormat report_format = ReportFormat::pretty;
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;
    std::optional<std::size_t> thread_count;
    std::vector<std::string> skip_patterns;
    bool report_time = false;
    bool ensure_time = false;
    //! Present exactly when `report_time` is on; its `enforce` is `ensure_time`.
    std::optional<TimingPolicy> time_thresholds;
    bool show_output = false;
    bool fail_fast = false;
    bool unstable_enabled = false;
    //! Set by the entry from the engine's sharding variables for a run, never
    //! by the command line; a listing ignores it.
    std::optional<Shard> shard;
    //! Set by the entry from the engine's test filter for a run, never by the
    //! command line: when not empty, a test must also match one of these.
    std::vector<std::string> engine_filters;
    //! The file name of the running executable, set by the entry for a run:
    //! the report file's suite is named after it.
    std::string executable_name;
    //! Where the engines want the run's JUnit document (XML_OUTPUT_FILE),
    //! read once when the run is set up; none for a listing.
    std::optional<std::string> report_file_path;

    bool operator==(const RunConfig&) const = default;
};

}  // namespace qor
