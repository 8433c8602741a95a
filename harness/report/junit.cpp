#include "report/junit.hpp"

#include <fmt/format.h>

#include "report/junit_text.hpp"
#include "report/seconds_text.hpp"

namespace qor {
namespace {

IoError not_implemented() {
    return IoError::custom("NotFound", "not yet implemented!");
}

std::string output_element(std::string_view output) {
    return "<system-out>" + to_cdata(xml_character_data(output)) + "</system-out>";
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
    return output_->write_all(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

IoStatus JunitReportWriter::test_started(const TestMeta& /*meta*/) {
    return {};
}

IoStatus JunitReportWriter::test_timed_out(const TestMeta& /*meta*/) {
    return {};
}

IoStatus JunitReportWriter::test_finished(const TestCompletion& completion,
                                          const RunState& /*state*/) {
    results_.push_back(CollectedResult{
        .meta = completion.meta,
        .outcome = completion.outcome,
        .duration = completion.duration.value_or(std::chrono::nanoseconds::zero()),
        .output = completion.output,
    });
    return {};
}

IoResult<bool> JunitReportWriter::end_run(const RunState& state) {
    QOR_TRY(output_->write_all("<testsuites>"));
    QOR_TRY(output_->write_all(fmt::format(
        R"(<testsuite name="test" package="test" id="0" errors="0" failures="{}" tests="{}" skipped="{}" >)",
        state.failed_count, state.total_count, state.ignored_count)));
    const std::vector<CollectedResult> results = std::exchange(results_, {});
    for (const CollectedResult& result : results) {
        QOR_TRY(write_testcase(result, state.show_output));
    }
    for (const std::string_view closing :
         {"<system-out/>", "<system-err/>", "</testsuite>", "</testsuites>", "\n"}) {
        QOR_TRY(output_->write_all(closing));
    }
    // Released at once from an output that buffers; plain standard output has nothing to flush.
    QOR_TRY(output_->flush());
    return state.failed_count == 0;
}

IoStatus JunitReportWriter::write_testcase(const CollectedResult& result, bool show_output) {
    const auto [class_name, test_name] = split_class_name(result.meta);
    const std::string opener = fmt::format(
        R"(<testcase classname="{}" name="{}" time="{}")", xml_attribute_value(class_name),
        xml_attribute_value(test_name), seconds_text(result.duration));
    switch (result.outcome.kind) {
        case Outcome::Kind::ignored:
            return {};
        case Outcome::Kind::ok:
            if (!show_output || result.output.empty())
                return output_->write_all(opener + "/>");
            QOR_TRY(output_->write_all(opener + ">" + output_element(result.output)));
            return output_->write_all("</testcase>");
        case Outcome::Kind::time_limit_exceeded:
            QOR_TRY(output_->write_all(opener + ">"));
            QOR_TRY(output_->write_all(R"(<failure type="timeout"/>)"));
            return output_->write_all("</testcase>");
        case Outcome::Kind::failed:
        case Outcome::Kind::failed_with_message:
            break;
    }
    QOR_TRY(output_->write_all(opener + ">"));
    if (result.outcome.kind == Outcome::Kind::failed_with_message) {
        QOR_TRY(output_->write_all(fmt::format(R"(<failure message="{}" type="assert"/>)",
                                               xml_attribute_value(result.outcome.message))));
    } else {
        QOR_TRY(output_->write_all(R"(<failure type="assert"/>)"));
    }
    if (!result.output.empty())
        QOR_TRY(output_->write_all(output_element(result.output)));
    return output_->write_all("</testcase>");
}

}  // namespace qor
