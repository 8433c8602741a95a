/*
 * Writes the console report for people: a line per test as results arrive, then the captured
 * output and a summary at the end of the run. In a serial run a test's line is made in two steps,
 * the prefix in test_started and the result in test_finished, so both have to be called for each
 * test and in that order. In a parallel run test_finished writes the whole line. Finished lines
 * are appended without a flush, which the caller asks for through flush().
 */
#include "report/pretty.hpp"

#include <fmt/format.h>

#include "core/time_limit_lookup.hpp"
#include "report/flushed_write.hpp"
#include "report/report_sections.hpp"
#include "report/seconds_text.hpp"

namespace qor {
namespace {

// "test NAME ... ", or "test NAME - should panic ... " for a test that is run
// and passes only by panicking.
std::string test_line_prefix(const TestMeta& meta) {
    if (meta.ignored || meta.panic_expectation.mode == PanicExpectation::Mode::none) {
        return fmt::format("test {} ... ", meta.name);
    }
    return fmt::format("test {} - should panic ... ", meta.name);
}

struct ResultWord {
    std::string text;
    Colour colour;
};

ResultWord result_word(const TestCompletion& completion) {
    switch (completion.outcome.kind) {
        case Outcome::Kind::ok:
            return {"ok", Colour::green};
        case Outcome::Kind::failed:
        case Outcome::Kind::failed_with_message:
            return {"FAILED", Colour::red};
        case Outcome::Kind::ignored:
            if (completion.meta.ignore_message) {
                // The reason becomes part of the coloured word: a test ignored for "slow" ends in
                // "ignored, slow".
                return {"ignored, " + *completion.meta.ignore_message, Colour::yellow};
            }
            return {"ignored", Colour::yellow};
        case Outcome::Kind::time_limit_exceeded:
            break;
    }
    return {"FAILED (time limit exceeded)", Colour::red};
}

}  // namespace

PrettyWriter::PrettyWriter(std::unique_ptr<ConsoleOutput> output, bool use_colour,
                           bool multi_threaded, std::optional<TimingPolicy> timing)
    : output_(std::move(output)),
      use_colour_(use_colour),
      multi_threaded_(multi_threaded),
      timing_(std::move(timing)) {}

IoStatus PrettyWriter::test_discovered(const TestMeta& meta, std::string_view entry_kind) {
    return write_plain(*output_, listing_line(meta, entry_kind));
}

IoStatus PrettyWriter::end_discovery(const DiscoveryCounts& counts) {
    return write_listing_summary(*output_, counts);
}

IoStatus PrettyWriter::begin_run(std::size_t test_count,
                                 std::optional<std::uint64_t> shuffle_seed) {
    return write_plain(*output_, run_header_text(test_count, shuffle_seed));
}

IoStatus PrettyWriter::test_started(const TestMeta& meta) {
    // With several tests running, another test's result could land after this prefix, so the name
    // waits until the result is known.
    if (multi_threaded_)
        return {};
    return output_->append(test_line_prefix(meta));
}

IoStatus PrettyWriter::test_timed_out(const TestMeta& meta) {
    return write_plain(*output_, long_running_text(meta));
}

// The rest of the test line: all of it in parallel runs, the result after
// the prefix that test_started added in serial ones.
IoStatus PrettyWriter::test_finished(const TestCompletion& completion, const RunState& /*state*/) {
    if (multi_threaded_)
        QOR_TRY(output_->append(test_line_prefix(completion.meta)));
    const ResultWord word = result_word(completion);
    // Only the result word takes the colour; the prefix before it and the line feed after it are
    // appended plain.
    QOR_TRY(append_coloured(*output_, use_colour_, word.text, word.colour));
    QOR_TRY(add_duration(completion));
    return output_->append("\n");
}

IoStatus PrettyWriter::flush() {
    return output_->flush();
}

IoStatus PrettyWriter::add_duration(const TestCompletion& completion) {
    // Needs both a timing policy and a measured duration; without either the line ends right after
    // the result word.
    if (!timing_ || !completion.duration)
        return {};
    const auto duration = *completion.duration;
    const std::string text = " <" + fixed_seconds_text(duration, 3) + ">";
    // The critical limit is asked first, so red wins for a duration that meets both limits.
    // Without colour neither limit is looked up, and the text is the same.
    if (use_colour_ && is_critical(*timing_, completion.meta, duration)) {
        return append_coloured(*output_, use_colour_, text, Colour::red);
    }
    if (use_colour_ && is_warn(*timing_, completion.meta, duration)) {
        return append_coloured(*output_, use_colour_, text, Colour::yellow);
    }
    return output_->append(text);
}

IoResult<bool> PrettyWriter::end_run(const RunState& state) {
    // Output of passed tests is shown only on request, while that of failed tests below does not
    // depend on this setting.
    if (state.show_output) {
        QOR_TRY(write_output_section(*output_, "successes", state.passed_tests));
    }
    if (state.failed_count != 0) {
        // Each list is checked by itself, so a run whose only failures are exceeded time limits
        // gets no empty "failures" section.
        if (!state.failed_tests.empty()) {
            QOR_TRY(write_output_section(*output_, "failures", state.failed_tests));
        }
        if (!state.time_failed_tests.empty()) {
            QOR_TRY(write_output_section(*output_, "failures (time limit exceeded)",
                                         state.time_failed_tests));
        }
    }
    // The summary comes after the sections, so that it ends the report. The value returned is the
    // verdict of the run; a failed write returns earlier as an error instead.
    QOR_TRY(write_summary_line(*output_, use_colour_, state));
    return state.passed();
}

}  // namespace qor
