// Pieces that the pretty and terse reports share: the run header, the
// long-running line, the listing lines, the output sections and the summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/console_output.hpp"
#include "core/io_error.hpp"
#include "core/report_writer.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! "\nrunning 6 tests\n", with " (shuffle seed: N)" before the line feed when shuffled.
std::string run_header_text(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed);

//! "test NAME has been running for over 60 seconds\n" (the run loop's warning period).
std::string long_running_text(const TestMeta& meta);

//! "NAME: KIND\n", one listed entry.
std::string listing_line(const TestMeta& meta, std::string_view entry_kind);

//! Ends a listing: an empty line when anything was listed, then "6 tests, 0 benchmarks\n".
IoStatus write_listing_summary(ConsoleOutput& output, const DiscoveryCounts& counts);

//! Appends `bytes` as UTF-8, each maximal ill-formed subpart replaced by
//! U+FFFD. Bytes larger than 64 KiB leave in pieces of at most that size,
//! each flushed, so output of any size passes without a copy of the whole.
IoStatus append_lossy_utf8(ConsoleOutput& output, std::string_view bytes);

//! The titled section that shows each test's captured output and note (as
//! UTF-8, invalid bytes replaced), then the sorted names of all its tests.
IoStatus write_output_section(ConsoleOutput& output, std::string_view title,
                              std::span<const ReportedTest> tests);

//! "\ntest result: ok. 1 passed; ...; finished in 0.01s\n\n", the verdict coloured.
IoStatus write_summary_line(ConsoleOutput& output, bool use_colour, const RunState& state);

}  // namespace qor
