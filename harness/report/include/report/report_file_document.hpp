// The report file's JUnit document: the engines' own dialect, richer than the
// pinned --format junit document. Every selected test has a testcase (ignored
// ones a skipped element with the reason), a failure says why and how, times
// are always measured, the suite is named after the executable and its shard,
// and output stays in one CDATA section.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/outcome.hpp"
#include "core/run_config.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! What names and places the suite element.
struct ReportFileSuite {
    //! The executable's file name: the suite's name and package, and the
    //! class of unit tests without "::".
    std::string executable;
    //! The share of the run this process ran, when the run is split.
    std::optional<Shard> shard;
    std::string hostname;
    //! When the run started, as "YYYY-MM-DDTHH:MM:SSZ" in UTC.
    std::string timestamp;
    //! How long the run took.
    std::chrono::nanoseconds time{};
    //! What went wrong in the run outside every test, shown as the suite's error.
    std::optional<std::string> run_error = {};
};

//! One finished test as the document shows it.
struct ReportFileTest {
    TestMeta meta;
    Outcome outcome;
    //! How long the body ran; zero for a test whose body did not run.
    std::chrono::nanoseconds time{};
    //! What the test printed; kept only where the document shows it.
    std::string output;
    //! The message of the panic that ended the body, if one did.
    std::optional<std::string> panic_message;
};

//! The text of a skipped element for an ignored test that gives no reason.
inline constexpr std::string_view no_ignore_reason = "ignored";

//! The `type` of a failure element: "panic" for a body that panicked,
//! "expectation" for a test that ended otherwise than it declared (no panic
//! where one was expected, the wrong panic, failed checks after an expected
//! panic, a panic after success), "time limit" for one over its critical time.
std::string_view failure_type(Outcome::Kind kind);

//! (class name, test name) of a testcase: as --format junit files them,
//! except that a unit test without "::" is filed under `executable`.
std::pair<std::string, std::string> report_file_class_name(const TestMeta& meta,
                                                           std::string_view executable);

//! The suite element's name: the executable, followed by " shard I of N" when sharded.
std::string report_file_suite_name(const ReportFileSuite& suite);

//! The whole document for `tests` in the order given, ending in a line feed.
//! Passing tests show their output only when `show_output` is on; failing
//! tests always show it, as the text of their failure element.
std::string report_file_document(const ReportFileSuite& suite,
                                 std::span<const ReportFileTest> tests, bool show_output);

}  // namespace qor
