// The report file beside the chosen format: the engines' document written
// under a partial name and renamed into place when complete, the chosen
// format untouched, and the file's errors ending the run.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/json.hpp"
#include "report/junit.hpp"
#include "report/report_file_place.hpp"
#include "report/report_file_writer.hpp"
#include "report/run_outputs.hpp"
#include "report/run_reporter.hpp"
#include "report_writer_fixture.hpp"
#include "run_process.hpp"

namespace {

using namespace report_test;

// Sends a fixed set of results through a run reporter into a report format with the report file
// writer beside it, then looks at what is on disk. The partial file appears as soon as the writer
// is created, takes its final name when the run ends, and is removed with the writer if the run
// never gets that far. Failures are provoked on both sides, in the file and in the chosen format,
// and must surface as errors of the run. The last test covers the separate step that clears away a
// report from an earlier run.
const qor::ReportFileSuite suite{.executable = "suite_bin"};

// The testcase times in the report file come from run_time: 3ms becomes 0.003 and 250us becomes
// 0.00025. The ignored test is not measured and is reported with 0.
qor::TestCompletion measured(qor::TestCompletion result, std::chrono::nanoseconds run_time) {
    result.run_time = run_time;
    return result;
}

std::vector<qor::TestCompletion> results() {
    qor::TestCompletion fails = completion(test_meta("fails"), Outcome::failed(), "panicked\n");
    // Two lines, of which only the first may reach the message attribute.
    fails.panic_message = "tile 7 is stuck\nmore";
    return {
        measured(completion(test_meta("passes"), Outcome::ok(), "printed\n"), 3ms),
        measured(std::move(fails), 250us),
        completion(report_test::ignored_meta("waits", "needs the card"), Outcome::ignored()),
        measured(completion(test_meta("too_slow"), Outcome::time_limit_exceeded(), "", 2s), 2s),
    };
}

// Feeds `writer` a run of `results()` through a run reporter, as a run does; the run's result.
qor::IoResult<bool> run(qor::ReportWriter& writer) {
    qor::RunReporter reporter(writer, std::nullopt, false);
    // The number of tests is announced before the first of them. After that each test is started
    // and finished before the next one, as in a serial run.
    QOR_TRY(reporter.handle_run_event({qor::RunEvent::Filtered{results().size(), 42}}));
    for (const qor::TestCompletion& result : results()) {
        QOR_TRY(reporter.handle_run_event({qor::RunEvent::Wait{result.meta}}));
        QOR_TRY(reporter.handle_run_event({qor::RunEvent::Result{result}}));
    }
    return reporter.end_run();
}

// The chosen format with the report file as one more output of the run, as a
// run sets them up.
qor::IoResult<std::unique_ptr<qor::ReportWriter>> with_report_file(
    std::unique_ptr<qor::ReportWriter> format, const std::string& path, std::string partial) {
    // The partial file is made here, before any event is handled, so a path that cannot be written
    // to is reported before a test has run.
    auto report_file = qor::ReportFileWriter::create(path, std::move(partial), suite);
    if (!report_file)
        return report_file.error();
    auto outputs = std::make_unique<qor::RunOutputs>(std::move(format));
    outputs->add(std::move(*report_file));
    return std::unique_ptr<qor::ReportWriter>(std::move(outputs));
}

bool exists(const std::string& path) {
    struct stat entry {};
    // lstat looks at the entry itself, so a symbolic link counts as existing even if its target is
    // gone. Any failure of the call is taken as absence.
    return ::lstat(path.c_str(), &entry) == 0;
}

TEST(ReportFileWriter, DocumentGetsIntoPlaceWholeWhenTheRunEnds) {
    // A run with the JSON format alone gives the baseline; the later run with the file beside it
    // has to produce the same bytes.
    RecordedOutput json_alone;
    qor::JsonEventWriter json(memory_output(json_alone));
    ASSERT_TRUE(run(json).ok());

    qor_test::TempDir temp;
    const std::string path = temp.file("report.xml");
    // Kept in a variable because a second call for the same path returns a different name.
    const std::string partial = qor::partial_report_path(path).value();
    RecordedOutput json_beside_file;
    auto writer = with_report_file(
        std::make_unique<qor::JsonEventWriter>(memory_output(json_beside_file)), path, partial);
    ASSERT_TRUE(writer.ok()) << writer.error().describe();
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(exists(partial));
    const qor::IoResult<bool> passed = run(**writer);
    ASSERT_TRUE(passed.ok()) << passed.error().describe();
    // The run has a failed and a timed-out test, so its value is false although reporting it
    // succeeded.
    EXPECT_FALSE(passed.value());
    EXPECT_EQ(json_beside_file.text, json_alone.text);
    EXPECT_FALSE(exists(partial));

    const std::string document = qor_test::read_file(path);
    // The document is checked piece by piece because the suite's own time and timestamp differ
    // from run to run; the last piece therefore stops right after time=". The passing test has
    // printed something, but its output is left out here.
    for (const char* piece : {
             R"(<testcase classname="integration" name="passes" time="0.003"/>)",
             R"(<testcase classname="integration" name="fails" time="0.00025">)"
             R"(<failure message="tile 7 is stuck" type="panic"><![CDATA[panicked)"
             "\n]]></failure></testcase>",
             R"(<testcase classname="integration" name="waits" time="0">)"
             R"(<skipped>needs the card</skipped></testcase>)",
             R"(<testcase classname="integration" name="too_slow" time="2"><failure )",
             R"(<testsuite name="suite_bin" package="suite_bin" id="0" tests="4" failures="2" )"
             R"(errors="0" skipped="1" time=")",
         }) {
        EXPECT_NE(document.find(piece), std::string::npos) << piece << "\nin:\n" << document;
    }
    // One byte less than the zero-filled buffer is offered, so the name ends in a NUL even if
    // gethostname cuts it short.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_NE(document.find(std::string(" hostname=\"") + host + "\""), std::string::npos);
}

TEST(ReportFileWriter, RunThatNeverEndsLeavesNoFileAtAll) {
    qor_test::TempDir temp;
    const std::string path = temp.file("report.xml");
    {
        // Declared before the writer and therefore destroyed after it, so the output is still
        // there while the writer is torn down.
        RecordedOutput recorded;
        auto writer =
            with_report_file(std::make_unique<qor::JsonEventWriter>(memory_output(recorded)), path,
                             qor::partial_report_path(path).value());
        ASSERT_TRUE(writer.ok());
        // The run begins and is flushed, but end_run is not called. Leaving the block destroys the
        // writer, and that alone has to remove the partial file.
        ASSERT_TRUE((*writer)->begin_run(1, std::nullopt).ok());
        ASSERT_TRUE((*writer)->flush().ok());
    }
    EXPECT_FALSE(exists(path));
    // Looks at the whole directory, so a leftover under any name would be noticed.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(ReportFileWriter, ErrorsOfTheFileAreTheRunsErrors) {
    qor_test::TempDir temp;
    RecordedOutput recorded;
    const std::string nowhere = temp.file("no/such/dir/report.xml");
    auto missing_directory =
        with_report_file(std::make_unique<qor::JunitReportWriter>(memory_output(recorded)), nowhere,
                         qor::partial_report_path(nowhere).value());
    ASSERT_FALSE(missing_directory.ok());
    EXPECT_EQ(missing_directory.error().os_code(), ENOENT);

    // The final path turned into a directory while the run went on: the
    // rename fails, and the partial file goes with the writer.
    const std::string path = temp.file("report.xml");
    const std::string partial = qor::partial_report_path(path).value();
    auto writer = with_report_file(std::make_unique<qor::JsonEventWriter>(memory_output(recorded)),
                                   path, partial);
    ASSERT_TRUE(writer.ok());
    // The directory has to be made after the writer, so that creating the partial file succeeds
    // and only the final rename meets it. Renaming a regular file onto a directory fails with
    // EISDIR.
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    const qor::IoResult<bool> result = run(**writer);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().os_code(), EISDIR) << result.error().describe();
    (*writer).reset();
    EXPECT_FALSE(exists(partial));
}

// Someone who could guess the partial name and make that file first would own
// the document; the name cannot be guessed, and a file or link that is there
// all the same is refused and left alone.
TEST(ReportFileWriter, PartialFileIsNeverOneSomeoneElseMade) {
    qor_test::TempDir temp;
    const std::string path = temp.file("report.xml");
    const std::string first = qor::partial_report_path(path).value();
    const std::string second = qor::partial_report_path(path).value();
    // Both names share the final path, the process id and a dash, and differ in what follows.
    // Since they begin with the full path, the partial file lies in the same directory as the
    // report.
    const std::string prefix = path + ".partial-" + std::to_string(::getpid()) + "-";
    EXPECT_TRUE(first.starts_with(prefix)) << first;
    EXPECT_TRUE(second.starts_with(prefix)) << second;
    EXPECT_NE(first, second);

    const std::string target = temp.file("elsewhere");
    std::ofstream(target) << "kept";
    // One name is taken by a link to an existing file and the other by a regular file. Creation
    // must fail with EEXIST for both, and opening through the link would have reached the file it
    // points to.
    ASSERT_EQ(::symlink(target.c_str(), second.c_str()), 0);
    std::ofstream(first) << "planted";
    for (const std::string& planted : {first, second}) {
        SCOPED_TRACE(planted);
        RecordedOutput recorded;
        auto writer = with_report_file(
            std::make_unique<qor::JsonEventWriter>(memory_output(recorded)), path, planted);
        ASSERT_FALSE(writer.ok());
        EXPECT_EQ(writer.error().os_code(), EEXIST) << writer.error().describe();
    }
    // The contents show that neither the attempt to create the file nor the cleanup after its
    // failure touched what was already there.
    EXPECT_EQ(qor_test::read_file(first), "planted");
    EXPECT_EQ(qor_test::read_file(target), "kept");
    EXPECT_FALSE(exists(path));
}

TEST(ReportFileWriter, ErrorOfTheChosenFormatLeavesNoFile) {
    qor_test::TempDir temp;
    const std::string path = temp.file("report.xml");
    RecordedOutput recorded;
    // The very first write fails, and the JUnit writer makes it in begin_run. The error passes
    // through the combined outputs to the caller, and destroying the writer then removes the
    // partial file.
    recorded.failing_write = 1;
    {
        auto writer =
            with_report_file(std::make_unique<qor::JunitReportWriter>(memory_output(recorded)),
                             path, qor::partial_report_path(path).value());
        ASSERT_TRUE(writer.ok());
        const qor::IoStatus begun = (*writer)->begin_run(1, std::nullopt);
        ASSERT_FALSE(begun.ok());
        EXPECT_EQ(begun.error().os_code(), EPIPE);
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(ReportFilePlace, EarlierFileIsRemovedWhereTheHarnessMayWrite) {
    qor_test::TempDir temp;
    const std::string regular = temp.file("old.xml");
    std::ofstream(regular) << "<testsuites/>";
    const std::string target = temp.file("target.xml");
    std::ofstream(target) << "kept";
    const std::string own_link = temp.file("link.xml");
    ASSERT_EQ(::symlink(target.c_str(), own_link.c_str()), 0);

    // Nothing to remove counts as success, whether the file or its whole directory is absent.
    EXPECT_TRUE(qor::clear_report_file(temp.file("absent.xml")).ok());
    EXPECT_TRUE(qor::clear_report_file(temp.file("missing/dir.xml")).ok());
    EXPECT_TRUE(qor::clear_report_file(regular).ok());
    EXPECT_FALSE(exists(regular));
    // The link goes, the file it names stays.
    EXPECT_TRUE(qor::clear_report_file(own_link).ok());
    EXPECT_FALSE(exists(own_link));
    EXPECT_EQ(qor_test::read_file(target), "kept");

    const qor::IoStatus directory = qor::clear_report_file(temp.path());
    ASSERT_FALSE(directory.ok());
    EXPECT_EQ(directory.error().describe(),
              "Custom { kind: InvalidInput, error: \"XML_OUTPUT_FILE `" + temp.path() +
                  "` is a directory, not a regular file\" }");
    // An empty path is an error, although an absent file is not: both would give ENOENT, but here
    // it is passed on.
    const qor::IoStatus empty = qor::clear_report_file("");
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().os_code(), ENOENT);
    const qor::IoStatus device = qor::clear_report_file("/dev/null");
    ASSERT_FALSE(device.ok());
    EXPECT_EQ(
        device.error().describe(),
        R"(Custom { kind: InvalidInput, error: "XML_OUTPUT_FILE `/dev/null` is a character device, not a regular file" })");
    // The device must be refused before any attempt to remove it, which matters when the tests run
    // with the rights to delete it.
    EXPECT_TRUE(exists("/dev/null"));
}

}  // namespace
