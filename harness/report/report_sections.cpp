/*
 * Builds the pieces of report text that the writers share. The header, long-running and listing
 * functions only return strings, while the write_ functions send text to a ConsoleOutput and stop
 * at the first error. Text added with append waits in the output until a flush, so the order of
 * append and write_plain calls decides what leaves together. Captured bytes and failure notes pass
 * through lossy_utf8 on their way out.
 */
#include "report/report_sections.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "core/run_config.hpp"
#include "core/utf8.hpp"
#include "report/flushed_write.hpp"
#include "report/seconds_text.hpp"

namespace qor {
namespace {

// "1 test", "0 tests", "6 benchmarks".
std::string count_phrase(std::size_t count, std::string_view word) {
    return fmt::format("{} {}{}", count, word, count == 1 ? "" : "s");
}

// Captured output larger than this leaves in pieces of at most this size,
// each flushed, so that the report never holds a copy of all of it.
constexpr std::size_t output_piece_size = std::size_t{64} << 10;

}  // namespace

// Up to 65536 bytes are appended without a flush, so the caller must flush; a longer text leaves
// piece by piece.
IoStatus append_lossy_utf8(ConsoleOutput& output, std::string_view bytes) {
    if (bytes.size() <= output_piece_size)
        return output.append(lossy_utf8(bytes));
    while (!bytes.empty()) {
        // The loop ends only if this length is at least 1 for non-empty bytes.
        const std::size_t length = utf8_piece_length(bytes, output_piece_size);
        QOR_TRY(write_plain(output, lossy_utf8(bytes.substr(0, length))));
        bytes.remove_prefix(length);
    }
    return {};
}

std::string run_header_text(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
    std::string text = "\nrunning " + count_phrase(test_count, "test");
    // Tests for presence, not value, so a seed of 0 is shown too: "running 1 test (shuffle seed:
    // 0)".
    if (shuffle_seed)
        text += fmt::format(" (shuffle seed: {})", *shuffle_seed);
    text += '\n';
    return text;
}

std::string long_running_text(const TestMeta& meta) {
    const auto period =
        std::chrono::duration_cast<std::chrono::seconds>(long_running_warning_period);
    return fmt::format("test {} has been running for over {} seconds\n", meta.name, period.count());
}

std::string listing_line(const TestMeta& meta, std::string_view entry_kind) {
    return fmt::format("{}: {}\n", meta.name, entry_kind);
}

IoStatus write_listing_summary(ConsoleOutput& output, const DiscoveryCounts& counts) {
    // The blank line separates the summary from the entries above it; an empty listing prints just
    // "0 tests, 0 benchmarks".
    if (counts.tests != 0 || counts.benchmarks != 0)
        QOR_TRY(write_plain(output, "\n"));
    return write_plain(output, fmt::format("{}, {}\n", count_phrase(counts.tests, "test"),
                                           count_phrase(counts.benchmarks, "benchmark")));
}

IoStatus write_output_section(ConsoleOutput& output, std::string_view title,
                              std::span<const ReportedTest> tests) {
    const std::string heading = fmt::format("\n{}:\n", title);
    QOR_TRY(write_plain(output, heading));

    // Each block leaves in a flush of its own: one test's output may be large,
    // and the blocks of all tests together larger still.
    std::vector<std::string_view> names;
    bool blocks_started = false;
    for (const auto& [meta, captured, note] : tests) {
        // Recorded before the skip below, so a test without output or note still appears in the
        // closing list. The views point into `tests`, which must outlive them.
        names.push_back(meta.name);
        if (captured.empty() && note.empty())
            continue;
        // One blank line goes before the first block only, and none when no test has anything to
        // show.
        if (!blocks_started)
            QOR_TRY(output.append("\n"));
        blocks_started = true;
        QOR_TRY(output.append(fmt::format("---- {} stdout ----\n", meta.name)));
        QOR_TRY(append_lossy_utf8(output, captured));
        QOR_TRY(output.append(lossy_utf8(note)));
        QOR_TRY(write_plain(output, "\n"));
    }

    QOR_TRY(write_plain(output, heading));
    // Only the closing list is sorted; the blocks keep the order of `tests`.
    std::sort(names.begin(), names.end());
    for (const std::string_view name : names) {
        QOR_TRY(write_plain(output, fmt::format("    {}\n", name)));
    }
    return {};
}

// The summary line leaves in one flush.
IoStatus write_summary_line(ConsoleOutput& output, bool use_colour, const RunState& state) {
    QOR_TRY(output.append("\ntest result: "));
    if (state.passed()) {
        QOR_TRY(append_coloured(output, use_colour, "ok", Colour::green));
    } else {
        QOR_TRY(append_coloured(output, use_colour, "FAILED", Colour::red));
    }
    QOR_TRY(output.append(fmt::format(
        ". {} passed; {} failed; {} ignored; {} measured; {} filtered out", state.passed_count,
        state.failed_count, state.ignored_count, state.measured_count, state.filtered_out_count)));
    // Without an elapsed time the clause is left out; 1.5 seconds reads "finished in 1.50s".
    if (state.elapsed) {
        QOR_TRY(output.append("; finished in " + fixed_seconds_text(*state.elapsed, 2)));
    }
    QOR_TRY(output.append("\n\n"));
    return output.flush();
}

}  // namespace qor
