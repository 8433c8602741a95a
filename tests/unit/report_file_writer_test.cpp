// The report file beside the chosen format: the same document the JUnit
// format writes, and its errors ending the run.
#include <cerrno>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/json.hpp"
#include "report/junit.hpp"
#include "report/report_file_writer.hpp"
#include "report/run_reporter.hpp"
#include "report_writer_fixture.hpp"
#include "run_process.hpp"

namespace {

using namespace report_test;

// A fixed run with one test for each of four outcomes: passed, failed, ignored and over its time
// limit. The failing test prints "]]>", the characters that end a CDATA section in XML, so the
// JUnit document has to cope with them inside captured output. run() calls this twice, for the
// count and for the events, and the tests compare whole documents across runs, so every call must
// build the same names, texts and durations.
std::vector<qor::TestCompletion> results() {
    return {
        completion(test_meta("passes"), Outcome::ok(), "printed\n", 3ms),
        completion(test_meta("fails"), Outcome::failed(), "panicked ]]> here\n"),
        completion(report_test::ignored_meta("waits", "needs the card"), Outcome::ignored()),
        completion(test_meta("too_slow"), Outcome::time_limit_exceeded(), "", 2s),
    };
}

// Feeds `writer` a run of `results()` through a run reporter, as a run does; the run's result.
qor::IoResult<bool> run(qor::ReportWriter& writer) {
    qor::RunReporter reporter(writer, std::nullopt, false);
    // The count comes first and must match the number of results fed below, four here.
    QOR_TRY(reporter.handle_run_event({qor::RunEvent::Filtered{results().size(), 42}}));
    for (const qor::TestCompletion& result : results()) {
        // Each test's Wait is followed at once by its Result, so no two tests overlap and the
        // order of the document is fixed.
        QOR_TRY(reporter.handle_run_event({qor::RunEvent::Wait{result.meta}}));
        QOR_TRY(reporter.handle_run_event({qor::RunEvent::Result{result}}));
    }
    return reporter.end_run();
}

// Two runs with a single writer give the reference texts; a third run with both writers must
// reproduce each of them byte for byte. This holds only while the writers' output depends on
// nothing but the events.
TEST(ReportFileWriter, FileHoldsTheJunitDocumentBesideTheChosenFormat) {
    RecordedOutput junit_alone;
    qor::JunitReportWriter junit(memory_output(junit_alone));
    ASSERT_TRUE(run(junit).ok());

    RecordedOutput json_alone;
    qor::JsonEventWriter json(memory_output(json_alone));
    ASSERT_TRUE(run(json).ok());

    qor_test::TempDir temp;
    const std::string path = temp.file("report.xml");
    RecordedOutput json_beside_file;
    auto writer = qor::ReportFileWriter::create(
        std::make_unique<qor::JsonEventWriter>(memory_output(json_beside_file)), path);
    ASSERT_TRUE(writer.ok()) << writer.error().describe();
    const qor::IoResult<bool> passed = run(**writer);
    ASSERT_TRUE(passed.ok()) << passed.error().describe();
    // The run's verdict is false because results() holds a failed test. That is separate from
    // ok(), which only says that writing worked.
    EXPECT_FALSE(passed.value());
    // The writer is still alive here, so the complete document has to reach the file by end_run(),
    // not when the writer is destroyed.
    EXPECT_EQ(qor_test::read_file(path), junit_alone.text);
    EXPECT_EQ(json_beside_file.text, json_alone.text);
}

TEST(ReportFileWriter, FileIsCreatedOrEmptiedUpFront) {
    qor_test::TempDir temp;
    const std::string path = temp.file("report.xml");
    {
        // The inner block closes this stream, so the old text is in the file before create() opens
        // it.
        std::ofstream old(path);
        old << "an older report that is much longer than a declaration";
    }
    RecordedOutput recorded;
    auto writer = qor::ReportFileWriter::create(
        std::make_unique<qor::JunitReportWriter>(memory_output(recorded)), path);
    ASSERT_TRUE(writer.ok());
    // create() alone empties the file, before any event arrives.
    EXPECT_EQ(qor_test::read_file(path), "");
    ASSERT_TRUE((*writer)->begin_run(0, std::nullopt).ok());
    // Both sides are JUnit documents given the same call, so they match as soon as begin_run()
    // returns. Leftover bytes of the longer old text would show up here.
    EXPECT_EQ(qor_test::read_file(path), recorded.text);
}

TEST(ReportFileWriter, ErrorsOfTheFileAreTheRunsErrors) {
    qor_test::TempDir temp;
    RecordedOutput recorded;
    // create() does not make missing parent directories; the failed open comes back with its errno
    // value.
    auto missing_directory = qor::ReportFileWriter::create(
        std::make_unique<qor::JunitReportWriter>(memory_output(recorded)),
        temp.file("no/such/dir/report.xml"));
    ASSERT_FALSE(missing_directory.ok());
    EXPECT_EQ(missing_directory.error().os_code(), ENOENT);

    // On Linux /dev/full opens normally and refuses every write with ENOSPC, so create() succeeds
    // and the error appears only during the run.
    auto full_device = qor::ReportFileWriter::create(
        std::make_unique<qor::JunitReportWriter>(memory_output(recorded)), "/dev/full");
    ASSERT_TRUE(full_device.ok());
    const qor::IoResult<bool> result = run(**full_device);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().os_code(), ENOSPC);
}

TEST(ReportFileWriter, ErrorOfTheChosenFormatStopsBeforeTheFile) {
    qor_test::TempDir temp;
    const std::string path = temp.file("report.xml");
    RecordedOutput recorded;
    recorded.failing_write = 1;
    auto writer = qor::ReportFileWriter::create(
        std::make_unique<qor::JunitReportWriter>(memory_output(recorded)), path);
    ASSERT_TRUE(writer.ok());
    const qor::IoStatus begun = (*writer)->begin_run(1, std::nullopt);
    ASSERT_FALSE(begun.ok());
    EXPECT_EQ(begun.error().os_code(), EPIPE);
    // The chosen format is written first and its error returns at once. With the order reversed,
    // the file would already hold the start of the document.
    EXPECT_EQ(qor_test::read_file(path), "");
}

}  // namespace
