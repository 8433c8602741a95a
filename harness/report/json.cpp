#include "report/json.hpp"

#include <utility>

#include <fmt/format.h>

#include "core/utf8.hpp"
#include "report/flushed_write.hpp"
#include "report/json_text.hpp"
#include "report/seconds_text.hpp"

namespace qor {
namespace {

// Builds one event line, members in the order they are added. Each line goes
// out in one write, so that nothing else can land inside it, and is flushed at
// once from an output that buffers.
class EventLine {
  public:
    EventLine& text(std::string_view key, std::string_view value) {
        return member(key, "\"" + escape_json_text(value) + "\"");
    }
    EventLine& count(std::string_view key, std::uint64_t value) {
        return member(key, fmt::format("{}", value));
    }
    EventLine& flag(std::string_view key, bool value) {
        return member(key, value ? "true" : "false");
    }
    EventLine& seconds(std::string_view key, std::chrono::nanoseconds value) {
        return member(key, seconds_text(value));
    }
    //! The line so far, ending in the opening quote of the text member
    //! `key`, whose value the caller writes itself, escaped; the line goes on
    //! with the member's closing quote.
    std::string open_text(std::string_view key) {
        member(key, "\"");
        return std::exchange(line_, "\"");
    }
    std::string finish() {
        line_ += " }\n";
        return std::move(line_);
    }

  private:
    EventLine& member(std::string_view key, std::string_view value) {
        if (has_members_)
            line_ += ", ";
        has_members_ = true;
        line_ += fmt::format("\"{}\": {}", key, value);
        return *this;
    }

    std::string line_ = "{ ";
    bool has_members_ = false;
};

// Output up to this size goes into its event line, which leaves in one
// write; larger output leaves in pieces of at most this size, each flushed,
// so that the report never holds a copy of all of it.
constexpr std::size_t output_piece_size = std::size_t{64} << 10;

// Adds the member "key": "text" to `line`, the text as UTF-8 (invalid bytes
// replaced) and escaped; large text leaves at once, piece by piece.
IoStatus add_output_member(ConsoleOutput& output, EventLine& line, std::string_view key,
                           std::string_view text) {
    if (text.size() <= output_piece_size) {
        line.text(key, lossy_utf8(text));
        return {};
    }
    QOR_TRY(output.append(line.open_text(key)));
    while (!text.empty()) {
        const std::size_t length = utf8_piece_length(text, output_piece_size);
        QOR_TRY(write_plain(output, escape_json_text(lossy_utf8(text.substr(0, length)))));
        text.remove_prefix(length);
    }
    return {};
}

std::string_view result_event(Outcome::Kind kind) {
    switch (kind) {
        case Outcome::Kind::ok:
            return "ok";
        case Outcome::Kind::ignored:
            return "ignored";
        case Outcome::Kind::failed:
        case Outcome::Kind::failed_with_message:
        case Outcome::Kind::time_limit_exceeded:
            break;
    }
    return "failed";
}

}  // namespace

JsonEventWriter::JsonEventWriter(std::unique_ptr<ConsoleOutput> output)
    : output_(std::move(output)) {}

IoStatus JsonEventWriter::begin_discovery() {
    return write_plain(*output_,
                       EventLine().text("type", "suite").text("event", "discovery").finish());
}

IoStatus JsonEventWriter::test_discovered(const TestMeta& meta, std::string_view entry_kind) {
    return write_plain(*output_, EventLine()
                                     .text("type", entry_kind)
                                     .text("event", "discovered")
                                     .text("name", meta.name)
                                     .flag("ignore", meta.ignored)
                                     .text("ignore_message", meta.ignore_message.value_or(""))
                                     .text("source_path", meta.source_path)
                                     .count("start_line", meta.start_line)
                                     .count("start_col", meta.start_col)
                                     .count("end_line", meta.end_line)
                                     .count("end_col", meta.end_col)
                                     .finish());
}

IoStatus JsonEventWriter::end_discovery(const DiscoveryCounts& counts) {
    return write_plain(*output_, EventLine()
                                     .text("type", "suite")
                                     .text("event", "completed")
                                     .count("tests", counts.tests)
                                     .count("benchmarks", counts.benchmarks)
                                     .count("total", counts.tests + counts.benchmarks)
                                     .count("ignored", counts.ignored)
                                     .finish());
}

IoStatus JsonEventWriter::begin_run(std::size_t test_count,
                                    std::optional<std::uint64_t> shuffle_seed) {
    EventLine line;
    line.text("type", "suite").text("event", "started").count("test_count", test_count);
    if (shuffle_seed)
        line.count("shuffle_seed", *shuffle_seed);
    return write_plain(*output_, line.finish());
}

IoStatus JsonEventWriter::test_started(const TestMeta& meta) {
    return output_->append(
        EventLine().text("type", "test").text("event", "started").text("name", meta.name).finish());
}

IoStatus JsonEventWriter::test_timed_out(const TestMeta& meta) {
    return write_plain(
        *output_,
        EventLine().text("type", "test").text("event", "timeout").text("name", meta.name).finish());
}

IoStatus JsonEventWriter::test_finished(const TestCompletion& completion, const RunState& state) {
    const Outcome& outcome = completion.outcome;
    EventLine line;
    line.text("type", "test")
        .text("name", completion.meta.name)
        .text("event", result_event(outcome.kind));
    if (completion.duration)
        line.seconds("exec_time", *completion.duration);
    const bool output_shown = state.show_output || outcome.kind != Outcome::Kind::ok;
    if (output_shown && !completion.output.empty())
        QOR_TRY(add_output_member(*output_, line, "stdout", completion.output));
    if (outcome.kind == Outcome::Kind::failed_with_message)
        line.text("message", outcome.message);
    if (outcome.kind == Outcome::Kind::time_limit_exceeded) {
        line.text("reason", "time limit exceeded");
    }
    if (outcome.kind == Outcome::Kind::ignored && completion.meta.ignore_message) {
        line.text("message", *completion.meta.ignore_message);
    }
    return output_->append(line.finish());
}

IoStatus JsonEventWriter::flush() {
    return output_->flush();
}

IoResult<bool> JsonEventWriter::end_run(const RunState& state) {
    const bool passed = state.passed();
    EventLine line;
    line.text("type", "suite")
        .text("event", passed ? "ok" : "failed")
        .count("passed", state.passed_count)
        .count("failed", state.failed_count)
        .count("ignored", state.ignored_count)
        .count("measured", state.measured_count)
        .count("filtered_out", state.filtered_out_count);
    if (state.elapsed)
        line.seconds("exec_time", *state.elapsed);
    if (state.run_error)
        line.text("error", *state.run_error);
    QOR_TRY(write_plain(*output_, line.finish()));
    return passed;
}

}  // namespace qor
