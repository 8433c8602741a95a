#include "report/terse.hpp"

#include <fmt/format.h>

#include "report/flushed_write.hpp"
#include "report/report_sections.hpp"

namespace qor {

TerseWriter::TerseWriter(std::unique_ptr<ConsoleOutput> output, bool use_colour)
    : output_(std::move(output)), use_colour_(use_colour) {}

IoStatus TerseWriter::test_discovered(const TestMeta& meta, std::string_view entry_kind) {
    return write_plain(*output_, listing_line(meta, entry_kind));
}

IoStatus TerseWriter::begin_run(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
    run_size_ = test_count;
    return write_plain(*output_, run_header_text(test_count, shuffle_seed));
}

// Written where the output stands: the progress line goes on after it and
// keeps its column.
IoStatus TerseWriter::test_timed_out(const TestMeta& meta) {
    return write_plain(*output_, long_running_text(meta));
}

IoStatus TerseWriter::test_finished(const TestCompletion& completion, const RunState& /*state*/) {
    switch (completion.outcome.kind) {
        case Outcome::Kind::ok:
            return write_result_character(".", Colour::green);
        case Outcome::Kind::ignored:
            return write_result_character("i", Colour::yellow);
        case Outcome::Kind::failed:
        case Outcome::Kind::failed_with_message:
        case Outcome::Kind::time_limit_exceeded:
            break;
    }
    return write_failure_line(completion.meta);
}

// A result character and, when it ends a progress line, the counter.
IoStatus TerseWriter::write_result_character(std::string_view character, Colour colour) {
    QOR_TRY(append_coloured(*output_, use_colour_, character, colour));
    ++reported_count_;
    ++column_;
    if (column_ % (progress_line_width + 1) == progress_line_width) {
        return add_progress_counter();
    }
    return {};
}

// The characters before a failure get their counter first, so the failure
// stands on a line of its own.
IoStatus TerseWriter::write_failure_line(const TestMeta& meta) {
    if (column_ != 0)
        QOR_TRY(add_progress_counter());
    ++reported_count_;
    QOR_TRY(output_->append(meta.name + " --- "));
    QOR_TRY(append_coloured(*output_, use_colour_, "FAILED", Colour::red));
    return output_->append("\n");
}

IoStatus TerseWriter::flush() {
    return output_->flush();
}

IoStatus TerseWriter::add_progress_counter() {
    column_ = 0;
    return output_->append(fmt::format(" {}/{}\n", reported_count_, run_size_));
}

IoResult<bool> TerseWriter::end_run(const RunState& state) {
    if (state.show_output) {
        QOR_TRY(write_output_section(*output_, "successes", state.passed_tests));
    }
    // Time-limit failures are known here only from their failure lines and the count.
    if (state.failed_count != 0) {
        QOR_TRY(write_output_section(*output_, "failures", state.failed_tests));
    }
    QOR_TRY(write_summary_line(*output_, use_colour_, state));
    if (run_size_ == 1 && state.ignored_tests.size() == 1) {
        const TestMeta& ignored = state.ignored_tests.front().meta;
        if (ignored.ignore_message) {
            QOR_TRY(write_plain(*output_, fmt::format("test: {}, ignore_message: {}\n\n",
                                                      ignored.name, *ignored.ignore_message)));
        }
    }
    return state.passed();
}

}  // namespace qor
