#include "report/run_reporter.hpp"

#include <utility>
#include <variant>

#include "report/seconds_text.hpp"

namespace qor {
namespace {

std::string log_result_word(const TestCompletion& completion) {
    switch (completion.outcome.kind) {
        case Outcome::Kind::ok:
            return "ok";
        case Outcome::Kind::failed:
            return "failed";
        case Outcome::Kind::failed_with_message:
            return "failed: " + completion.outcome.message;
        case Outcome::Kind::ignored:
            if (completion.meta.ignore_message) {
                return "ignored: " + *completion.meta.ignore_message;
            }
            return "ignored";
        case Outcome::Kind::time_limit_exceeded:
            break;
    }
    return "failed (time limit exceeded)";
}

template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang 14).
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

RunReporter::RunReporter(ReportWriter& writer, std::optional<LogFile> log_file, bool show_output)
    : writer_(writer), log_file_(std::move(log_file)) {
    state_.show_output = show_output;
}

IoStatus RunReporter::handle_run_event(RunEvent event) {
    return flushed_on_error(dispatch(event));
}

IoStatus RunReporter::dispatch(RunEvent& event) {
    return std::visit(
        Overloaded{
            [&](const RunEvent::FilteredOut& filtered_out) -> IoStatus {
                state_.filtered_out_count = filtered_out.count;
                return {};
            },
            [&](const RunEvent::Filtered& filtered) -> IoStatus {
                state_.total_count = filtered.count;
                return writer_.begin_run(filtered.count, filtered.shuffle_seed);
            },
            [&](const RunEvent::Wait& wait) { return writer_.test_started(wait.meta); },
            [&](const RunEvent::Timeout& timeout) { return writer_.test_timed_out(timeout.meta); },
            [&](RunEvent::Result& result) -> IoStatus {
                QOR_TRY(write_log_line(result.completion));
                QOR_TRY(writer_.test_finished(result.completion, state_));
                count(std::move(result.completion));
                return {};
            },
            [&](const RunEvent::Flush&) { return writer_.flush(); },
            [&](RunEvent::RunError& error) -> IoStatus {
                // The first error is where the run went wrong; later ones follow from it.
                if (!state_.run_error)
                    state_.run_error = std::move(error.message);
                return {};
            },
        },
        event.value);
}

IoStatus RunReporter::write_log_line(const TestCompletion& completion) {
    if (!log_file_)
        return {};
    // The report's held lines go first: a log file that is the same file as
    // standard output gets each log line just before its test's report line.
    QOR_TRY(writer_.flush());
    QOR_TRY(log_file_->write_all(log_result_word(completion) + " " + completion.meta.name));
    if (completion.duration) {
        QOR_TRY(log_file_->write_all(" <" + fixed_seconds_text(*completion.duration, 3) + ">"));
    }
    return log_file_->write_all("\n");
}

void RunReporter::count(TestCompletion&& completion) {
    // The output can be large; it is moved into the lists, never copied.
    ReportedTest reported{std::move(completion.meta), std::move(completion.output)};
    switch (completion.outcome.kind) {
        case Outcome::Kind::ok:
            ++state_.passed_count;
            state_.passed_tests.push_back(std::move(reported));
            return;
        case Outcome::Kind::failed:
            ++state_.failed_count;
            state_.failed_tests.push_back(std::move(reported));
            return;
        case Outcome::Kind::failed_with_message:
            ++state_.failed_count;
            reported.note = failure_note(completion.outcome.message);
            state_.failed_tests.push_back(std::move(reported));
            return;
        case Outcome::Kind::ignored:
            ++state_.ignored_count;
            state_.ignored_tests.push_back(std::move(reported));
            return;
        case Outcome::Kind::time_limit_exceeded:
            ++state_.failed_count;
            state_.time_failed_tests.push_back(std::move(reported));
            return;
    }
}

bool RunReporter::counts_add_up() const {
    return state_.passed_count + state_.failed_count + state_.ignored_count +
               state_.measured_count ==
           state_.total_count;
}

IoStatus RunReporter::flushed_on_error(IoStatus status) {
    // What the writer held before the error (a test's name waiting for a
    // result word whose colour could not be set) is part of the report and
    // goes out. The first error ends the run and is the one reported: the
    // flush can only meet the same broken output again, or succeed.
    if (!status)
        (void)writer_.flush();
    return status;
}

IoResult<bool> RunReporter::end_run() {
    IoResult<bool> passed = writer_.end_run(state_);
    if (!passed.ok()) {
        (void)flushed_on_error(passed.error());
        return passed;
    }
    if (log_file_)
        QOR_TRY(log_file_->close());
    return passed;
}

}  // namespace qor
