/*
 * Builds a complete XML report of one suite as a string and leaves writing it to the caller. The
 * tests are walked once, which renders their elements and counts failures and skips together,
 * because the counts stand in the suite's opening tag ahead of the elements. Names, messages and
 * reasons are escaped as attribute values; captured output goes into CDATA instead.
 */
#include "report/report_file_document.hpp"

#include <fmt/format.h>

#include "core/report_writer.hpp"
#include "core/run_event.hpp"
#include "report/junit_text.hpp"
#include "report/seconds_text.hpp"

namespace qor {
namespace {

std::string_view first_line(std::string_view text) {
    // Without a line feed find gives npos, and substr then returns the whole text; an empty text
    // stays empty.
    return text.substr(0, text.find('\n'));
}

// The failure's one-line summary.
std::string failure_message(const ReportFileTest& test) {
    // Asked only for failures: testcase_element has already returned for passed and ignored tests.
    switch (test.outcome.kind) {
        case Outcome::Kind::failed_with_message:
            return std::string(first_line(test.outcome.message));
        case Outcome::Kind::time_limit_exceeded:
            return fmt::format("ran for {}s, past its critical time limit",
                               seconds_text(test.time));
        case Outcome::Kind::ok:
        case Outcome::Kind::ignored:
        case Outcome::Kind::failed:
            break;
    }
    // The view from first_line may point into a temporary made by value_or, so it is copied into a
    // string within the same statement.
    return std::string(first_line(test.panic_message.value_or("failed")));
}

// The failure's full report: what the test printed (its panic report among
// it), then the reason the harness adds, as the console shows them.
std::string failure_text(const ReportFileTest& test) {
    // A copy, as the note is added to it while the test stays unchanged.
    std::string text = test.output;
    if (test.outcome.kind == Outcome::Kind::failed_with_message)
        text += failure_note(test.outcome.message);
    return text;
}

std::string testcase_element(const ReportFileTest& test, std::string_view executable,
                             bool show_output) {
    const auto [class_name, test_name] = report_file_class_name(test.meta, executable);
    // Left without its closing bracket, so that each branch below can end it as an empty element
    // or go on with content.
    const std::string opener = fmt::format(R"(<testcase classname="{}" name="{}" time="{}")",
                                           xml_attribute_value(class_name),
                                           xml_attribute_value(test_name), seconds_text(test.time));
    switch (test.outcome.kind) {
        case Outcome::Kind::ok:
            if (!show_output || test.output.empty())
                return opener + "/>";
            // CDATA has no escapes, so characters that XML forbids are replaced first;
            // to_one_cdata then splits any "]]>" that would end the section early.
            return opener + "><system-out>" + to_one_cdata(xml_character_data(test.output)) +
                   "</system-out></testcase>";
        case Outcome::Kind::ignored:
            // The reason is the element's text (escaped as an attribute's
            // value, which text may hold): both schemas the document meets
            // accept text there, and one of them no attribute.
            return opener + "><skipped>" +
                   xml_attribute_value(
                       test.meta.ignore_message.value_or(std::string(no_ignore_reason))) +
                   "</skipped></testcase>";
        case Outcome::Kind::failed:
        case Outcome::Kind::failed_with_message:
        case Outcome::Kind::time_limit_exceeded:
            break;
    }
    // Also left open: the failure element closes itself when there is no text, and otherwise holds
    // the text.
    std::string element = opener + fmt::format(R"(><failure message="{}" type="{}")",
                                               xml_attribute_value(failure_message(test)),
                                               failure_type(test.outcome.kind));
    // Unlike the output of a passed test, that of a failure is included whatever show_output says.
    const std::string text = failure_text(test);
    if (text.empty())
        return element + "/></testcase>";
    return element + ">" + to_one_cdata(xml_character_data(text)) + "</failure></testcase>";
}

// Suite times follow the schema's pattern: at most three decimals.
std::string suite_seconds(std::chrono::nanoseconds time) {
    // 1234567890 ns gives "1.235", and two whole seconds give "2.000".
    return fmt::format("{:.3f}", std::chrono::duration<double>(time).count());
}

}  // namespace

// Kinds without a type of their own come out as "panic"; within this document it is called for
// failures alone.
std::string_view failure_type(Outcome::Kind kind) {
    switch (kind) {
        case Outcome::Kind::failed_with_message:
            return "expectation";
        case Outcome::Kind::time_limit_exceeded:
            return "time limit";
        case Outcome::Kind::ok:
        case Outcome::Kind::ignored:
        case Outcome::Kind::failed:
            break;
    }
    return "panic";
}

std::pair<std::string, std::string> report_file_class_name(const TestMeta& meta,
                                                           std::string_view executable) {
    // A unit test outside any module has no path to take a class from, so the executable stands
    // in: "works" in "app" gives class "app" and name "works". With a path, "a::b::works" is split
    // at the last "::" into "a::b" and "works".
    if (meta.kind == TestKind::unit && meta.name.find("::") == std::string::npos)
        return {std::string(executable), meta.name};
    return split_class_name(meta);
}

std::string report_file_suite_name(const ReportFileSuite& suite) {
    if (!suite.shard)
        return suite.executable;
    // Index 2 of total 5 for "app" gives "app shard 2 of 5", which tells apart the suites of
    // shards that share an executable.
    return fmt::format("{} shard {} of {}", suite.executable, suite.shard->index,
                       suite.shard->total);
}

std::string report_file_document(const ReportFileSuite& suite,
                                 std::span<const ReportFileTest> tests, bool show_output) {
    std::size_t failed = 0;
    std::size_t skipped = 0;
    std::string testcases;
    for (const ReportFileTest& test : tests) {
        // Ignored tests are counted separately, while tests.size() below counts every test,
        // skipped ones among them.
        failed += test.outcome.is_failure() ? 1 : 0;
        skipped += test.outcome.kind == Outcome::Kind::ignored ? 1 : 0;
        testcases += testcase_element(test, suite.executable, show_output);
    }
    const std::string time = suite_seconds(suite.time);
    std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    document += "\n";
    // The totals are the suite's alone: the schema has no skipped count for
    // the root, and readers that find totals there take skipped tests for passed.
    document += "<testsuites>";
    // The id is the shard's index, or 0 without shards. The errors count is 1 at most: it stands
    // for an error of the run itself, which is not added to the failures.
    document += fmt::format(
        R"(<testsuite name="{}" package="{}" id="{}" tests="{}" failures="{}" errors="{}" )"
        R"(skipped="{}" time="{}" timestamp="{}" hostname="{}">)",
        xml_attribute_value(report_file_suite_name(suite)), xml_attribute_value(suite.executable),
        suite.shard ? suite.shard->index : 0, tests.size(), failed, suite.run_error ? 1 : 0,
        skipped, time, xml_attribute_value(suite.timestamp), xml_attribute_value(suite.hostname));
    document += testcases;
    // Placed after the testcases, as the error belongs to the suite and not to one test; without
    // an error the element is left out.
    if (suite.run_error)
        document += "<system-err>" + xml_attribute_value(*suite.run_error) + "</system-err>";
    document += "</testsuite></testsuites>\n";
    return document;
}

}  // namespace qor
