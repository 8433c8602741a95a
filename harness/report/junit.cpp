#include "report/junit.hpp"

#include <fmt/format.h>

#include "report/junit_text.hpp"
#include "report/seconds_text.hpp"

namespace qor {
namespace {

IoError not_implemented() {
    return IoError::custom("NotFound", "not yet implemented!");
}

//! The RunState list that holds the tests of outcome `kind`.
const std::vector<ReportedTest>& results_for(const RunState& state, Outcome::Kind kind) {
    switch (kind) {
        case Outcome::Kind::ok:
            return state.passed_tests;
        case Outcome::Kind::ignored:
            return state.ignored_tests;
        case Outcome::Kind::time_limit_exceeded:
            return state.time_failed_tests;
        case Outcome::Kind::failed:
        case Outcome::Kind::failed_with_message:
            break;
    }
    return state.failed_tests;
}

// Output up to this size is appended with the rest of the document, which
// leaves in one flush; larger output leaves at once, piece by piece, so that
// the report never holds a copy of all of it.
constexpr std::size_t output_piece_size = std::size_t{64} << 10;

IoStatus append_output_element(ConsoleOutput& output, std::string_view captured) {
    const bool in_pieces = captured.size() > output_piece_size;
    QOR_TRY(output.append("<system-out>"));
    QOR_TRY(write_xml_cdata(captured, [&output, in_pieces](std::string_view piece) -> IoStatus {
        QOR_TRY(output.append(piece));
        return in_pieces ? output.flush() : IoStatus{};
    }));
    return output.append("</system-out>");
}

}  // namespace

JunitReportWriter::JunitReportWriter(std::unique_ptr<ConsoleOutput> output)
    : output_(std::move(output)) {}

IoStatus JunitReportWriter::begin_discovery() {
    return not_implemented();
}

IoStatus JunitReportWriter::test_discovered(const TestMeta& /*meta*/,
                                            std::string_view /*entry_kind*/) {
    return not_implemented();
}

IoStatus JunitReportWriter::end_discovery(const DiscoveryCounts& /*counts*/) {
    return not_implemented();
}

IoStatus JunitReportWriter::begin_run(std::size_t /*test_count*/,
                                      std::optional<std::uint64_t> /*shuffle_seed*/) {
    // Out at once, before any test runs, from an output that holds bytes.
    QOR_TRY(output_->append(R"(<?xml version="1.0" encoding="UTF-8"?>)"));
    return output_->flush();
}

IoStatus JunitReportWriter::test_finished(const TestCompletion& completion, const RunState& state) {
    results_.push_back(CollectedResult{
        .outcome = completion.outcome,
        .duration = completion.duration.value_or(std::chrono::nanoseconds::zero()),
        .index = results_for(state, completion.outcome.kind).size(),
    });
    return {};
}

IoResult<bool> JunitReportWriter::end_run(const RunState& state) {
    const std::vector<CollectedResult> results = std::exchange(results_, {});
    QOR_TRY(output_->append("<testsuites>"));
    // The testcases the document holds: every test of a whole run, and only
    // those that finished when a crash cut the run short.
    QOR_TRY(output_->append(fmt::format(
        R"(<testsuite name="test" package="test" id="0" errors="{}" failures="{}" tests="{}" skipped="{}" >)",
        state.run_error ? 1 : 0, state.failed_count, results.size(), state.ignored_count)));
    for (const CollectedResult& result : results) {
        QOR_TRY(write_testcase(result, state));
    }
    QOR_TRY(output_->append("<system-out/>"));
    // An error of the run belongs to no testcase: the suite's own error output says it.
    QOR_TRY(output_->append(
        state.run_error ? "<system-err>" + xml_attribute_value(*state.run_error) + "</system-err>"
                        : std::string("<system-err/>")));
    for (const std::string_view closing : {"</testsuite>", "</testsuites>", "\n"}) {
        QOR_TRY(output_->append(closing));
    }
    // The whole document after the prolog leaves in one flush, but for large
    // captured output, which leaves piece by piece as it is written.
    QOR_TRY(output_->flush());
    return state.passed();
}

IoStatus JunitReportWriter::write_testcase(const CollectedResult& result, const RunState& state) {
    const ReportedTest& reported = results_for(state, result.outcome.kind).at(result.index);
    const std::string_view output = reported.output;
    const auto [class_name, test_name] = split_class_name(reported.meta);
    const std::string opener = fmt::format(
        R"(<testcase classname="{}" name="{}" time="{}")", xml_attribute_value(class_name),
        xml_attribute_value(test_name), seconds_text(result.duration));
    switch (result.outcome.kind) {
        case Outcome::Kind::ignored:
            return {};
        case Outcome::Kind::ok:
            if (!state.show_output || output.empty())
                return output_->append(opener + "/>");
            QOR_TRY(output_->append(opener + ">"));
            QOR_TRY(append_output_element(*output_, output));
            return output_->append("</testcase>");
        case Outcome::Kind::time_limit_exceeded:
            QOR_TRY(output_->append(opener + ">"));
            QOR_TRY(output_->append(R"(<failure type="timeout"/>)"));
            return output_->append("</testcase>");
        case Outcome::Kind::failed:
        case Outcome::Kind::failed_with_message:
            break;
    }
    QOR_TRY(output_->append(opener + ">"));
    if (result.outcome.kind == Outcome::Kind::failed_with_message) {
        QOR_TRY(output_->append(fmt::format(R"(<failure message="{}" type="assert"/>)",
                                            xml_attribute_value(result.outcome.message))));
    } else {
        QOR_TRY(output_->append(R"(<failure type="assert"/>)"));
    }
    if (!output.empty())
        QOR_TRY(append_output_element(*output_, output));
    return output_->append("</testcase>");
}

}  // namespace qor
