// The reports of real runs in each format, the log file, and what happens
// when standard output cannot be written. Outputs are compared byte for byte,
// with only elapsed times (and the runners' own lines) normalised.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "hardware_names.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::hide_runner_lines;
using qor_test::normalised;
using qor_test::ProcessOptions;
using qor_test::ProcessResult;
using qor_test::run_process;

// Most of the work is comparing the output of the hardware suite, after normalised has put
// placeholders for times and runner lines, with texts built by summary, json_ignored_run and
// junit_ignored_run. JSON and JUnit output also goes through jq and xmllint where these are
// installed. The log file tests cover its contents and the refusals that come before any output.
// The remaining ones give the suite a broken, full or closed standard output, or run the fixture
// suite on text that is hard to escape.
constexpr const char* reason = qor_test::hardware_ignore_reason;
constexpr const char* host_test = "generated_host_exchange_graph_runs_end_to_end";
constexpr const char* xmllint = "/usr/bin/xmllint";
constexpr const char* jq = "/usr/bin/jq";

// The order of this list matters: the expected JSON events and log lines are built by walking
// through it.
const std::vector<std::string>& hardware_tests = qor_test::hardware_test_names;

ProcessOptions unstable(std::map<std::string, std::optional<std::string>> extra = {}) {
    ProcessOptions options;
    options.environment = std::move(extra);
    // Assignment, not insertion: the 1 replaces whatever the caller passed under this name.
    options.environment["QOR_TEST_UNSTABLE"] = "1";
    return options;
}

// Builds the closing line with the placeholder that normalised leaves for the time. For example,
// summary("ok", 0, 0, 1, 5) gives "test result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 5
// filtered out" and so on, with a newline before it and a blank line after.
std::string summary(std::string_view verdict, int passed, int failed, int ignored,
                    int filtered_out) {
    return "\ntest result: " + std::string(verdict) + ". " + std::to_string(passed) + " passed; " +
           std::to_string(failed) + " failed; " + std::to_string(ignored) +
           " ignored; 0 measured; " + std::to_string(filtered_out) +
           " filtered out; finished in <seconds>s\n\n";
}

// Each ignored test has a started event directly followed by its ignored event. The pairs are in
// list order, and the case that uses this text runs with one test thread. The count 6 is written
// out here and in the closing event, so it does not follow the list when that grows.
std::string json_ignored_run() {
    std::string lines = "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 6 }\n";
    for (const std::string& name : hardware_tests) {
        lines += "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"" + name + "\" }\n";
        lines += "{ \"type\": \"test\", \"name\": \"" + name +
                 "\", \"event\": \"ignored\", \"message\": \"" + reason + "\" }\n";
    }
    return lines +
           "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 0, \"failed\": 0, \"ignored\": "
           "6, "
           "\"measured\": 0, \"filtered_out\": 0, \"exec_time\": <seconds> }\n";
}

// Ignored tests appear only in the counts: the expected document has no testcase element for them.
// It is a single line with one newline at its end.
constexpr const char* junit_ignored_run =
    R"(<?xml version="1.0" encoding="UTF-8"?><testsuites><testsuite name="test" package="test" )"
    R"(id="0" errors="0" failures="0" tests="6" skipped="6" ><system-out/><system-err/>)"
    R"(</testsuite></testsuites>)"
    "\n";

// The document must be valid for the build servers' schemas.
void expect_valid_junit(const std::string& document) {
    // GTEST_SKIP returns from this function only and marks the running test as skipped. The
    // callers validate as their last step, so their own comparisons have been made by then.
    if (::access(xmllint, X_OK) != 0)
        GTEST_SKIP() << "xmllint is not installed";
    qor_test::TempDir temp;
    const std::string path = temp.file("report.xml");
    // The unnamed stream is closed at the end of the statement, so the file is complete before
    // xmllint opens it.
    std::ofstream(path) << document;
    for (const char* schema : {"junit-10.xsd", "jenkins-junit-4.xsd"}) {
        const ProcessResult checked = run_process(
            xmllint, {"--noout", "--schema",
                      std::string(test_paths::fixtures_dir) + "/report/" + schema, path});
        EXPECT_EQ(checked.exit_code, 0) << schema << ": " << checked.err << document;
    }
}

// Evaluates a jq filter over JSON lines; the filter's raw output.
std::string jq_output(const std::string& lines, const std::string& filter) {
    qor_test::TempDir temp;
    const std::string path = temp.file("events.json");
    std::ofstream(path) << lines;
    // With -j jq prints raw strings and adds no newline between results, which is why the filters
    // emit a "|" after each value themselves.
    const ProcessResult result = run_process(jq, {"-j", filter, path});
    EXPECT_EQ(result.exit_code, 0) << result.err << lines;
    return result.out;
}

TEST(ReportFormats, PlainRunOfTheIgnoredTableInEachFormat) {
    // None of these runs passes --ignored, so no test body runs and each exits with 0. Selected
    // and filtered-out tests add up to the six of the suite: 1 + 5 for the single name, 5 + 1 with
    // --skip, 0 + 6 for the unknown name.
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"-q"}, "\nrunning 6 tests\niiiiii" + summary("ok", 0, 0, 6, 0)},
        {{"--format", "terse", "generated_host_exchange_graph"},
         "\nrunning 1 test\ni" + summary("ok", 0, 0, 1, 5) + "test: " + host_test +
             ", ignore_message: " + reason + "\n\n"},
        {{"--format", "terse", "end_to_end", "--skip", "randomized"},
         "\nrunning 5 tests\niiiii" + summary("ok", 0, 0, 5, 1)},
        {{"no_such_test"}, "\nrunning 0 tests\n" + summary("ok", 0, 0, 0, 6)},
        {{"-Z", "unstable-options", "--format", "json", "--test-threads", "1"}, json_ignored_run()},
        {{"-Z", "unstable-options", "--format", "json", "no_such_test"},
         "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0 }\n"
         "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 0, \"failed\": 0, \"ignored\": 0, "
         "\"measured\": 0, \"filtered_out\": 6, \"exec_time\": <seconds> }\n"},
        {{"-Z", "unstable-options", "--format", "junit"}, junit_ignored_run},
    };
    for (const auto& c : cases) {
        const ProcessResult result = run_process(test_paths::hardware_e2e, c.arguments, unstable());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        // Nothing may be written to standard error, in the machine-readable formats as in the
        // others.
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(normalised(result.out, hide_runner_lines), c.out) << c.arguments.front();
    }
    // The JUnit case has just been compared with this constant, so validating the constant covers
    // the real output too.
    expect_valid_junit(junit_ignored_run);
}

TEST(ReportFormats, SerialPrettyRunShowsTheNameWhileTheRunnerRuns) {
    // --ignored runs the ignored tests for real, and host_test as a filter leaves one of them.
    const ProcessResult result = run_process(
        test_paths::hardware_e2e, {"--ignored", "--test-threads", "1", "--show-output", host_test});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The name is written before the test starts, so the runner's own line lands between it and
    // the result, and ok begins a new line. The first successes heading introduces captured output
    // and is empty here; the second lists the names.
    EXPECT_EQ(normalised(result.out, hide_runner_lines),
              std::string("\nrunning 1 test\ntest ") + host_test +
                  " ... <runner>\nok\n\nsuccesses:\n\nsuccesses:\n    " + host_test + "\n" +
                  summary("ok", 1, 0, 0, 5));
}

TEST(ReportFormats, FailingRunnerReportsItsPanicAndFails) {
    // The same options serve all three formats below, so each run meets the same failure and only
    // the way it is reported differs.
    ProcessOptions failing = unstable({{"QOR_SIM_EXIT", "1"}});
    const std::vector<std::string> one_test = {"--ignored", "--test-threads", "1", "--exact",
                                               host_test};

    const ProcessResult pretty = run_process(test_paths::hardware_e2e, one_test, failing);
    EXPECT_EQ(pretty.exit_code, 101);
    // Only the beginning and the end of the report are fixed. The panic text between them is
    // searched just for the runner's exit status.
    const std::string report = normalised(pretty.out, hide_runner_lines);
    const std::string head = std::string("\nrunning 1 test\ntest ") + host_test +
                             " ... <runner>\nFAILED\n\nfailures:\n" +
                             qor_test::captured_output_header(host_test);
    const std::string tail =
        std::string("\nfailures:\n    ") + host_test + "\n" + summary("FAILED", 0, 1, 0, 5);
    EXPECT_TRUE(report.starts_with(head)) << report;
    EXPECT_TRUE(report.ends_with(tail)) << report;
    EXPECT_NE(report.find("exit status: 1"), std::string::npos) << report;

    std::vector<std::string> json_arguments = {"-Z", "unstable-options", "--format", "json"};
    // The format options go in front and the shared selection of one test follows, so every format
    // runs the same test.
    json_arguments.insert(json_arguments.end(), one_test.begin(), one_test.end());
    const ProcessResult json = run_process(test_paths::hardware_e2e, json_arguments, failing);
    EXPECT_EQ(json.exit_code, 101);
    // The runner's own line goes to standard error: standard output is the events alone.
    const std::string& events = json.out;
    EXPECT_NE(json.err.find("qor-host-e2e: "), std::string::npos) << json.err;
    EXPECT_EQ(events.find("qor-host-e2e: "), std::string::npos) << events;
    // Without jq only these queries are left out; the JUnit part below still runs.
    if (::access(jq, X_OK) == 0) {
        // One test was selected, so the whole filter output is its two events: started, then
        // failed.
        EXPECT_EQ(jq_output(events, R"(select(.type == "test") | .event, "|")"), "started|failed|");
        // The panic report has to arrive in the failed event's stdout field, since the runner's
        // exit status is looked for there.
        EXPECT_EQ(jq_output(events, R"(select(.event == "failed" and .type == "test") |
                                      (.stdout | contains("exit status: 1")), "|")"),
                  "true|");
        EXPECT_EQ(jq_output(events, R"(select(.type == "suite") | .event, "|")"),
                  "started|failed|");
    }

    std::vector<std::string> junit_arguments = {"-Z", "unstable-options", "--format", "junit"};
    junit_arguments.insert(junit_arguments.end(), one_test.begin(), one_test.end());
    const ProcessResult junit = run_process(test_paths::hardware_e2e, junit_arguments, failing);
    EXPECT_EQ(junit.exit_code, 101);
    // The runner's own line goes to standard error: standard output is the document alone.
    const std::string& document = junit.out;
    EXPECT_NE(junit.err.find("qor-host-e2e: "), std::string::npos) << junit.err;
    EXPECT_EQ(document.find("qor-host-e2e: "), std::string::npos) << document;
    EXPECT_NE(document.find(R"(failures="1" tests="1" skipped="0" >)"), std::string::npos);
    // The match ends where the CDATA section opens, because the captured text that follows is not
    // fixed.
    EXPECT_NE(document.find(std::string(R"(<testcase classname="integration" name=")") + host_test +
                            R"(" time="0"><failure type="assert"/><system-out><![CDATA[)"),
              std::string::npos)
        << document;
    expect_valid_junit(document);
}

TEST(ReportFormats, LogFileHoldsOneLinePerTest) {
    qor_test::TempDir temp;
    const std::string log = temp.file("run.log");
    const ProcessResult plain = run_process(test_paths::hardware_e2e, {"--logfile", log});
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    // Without --ignored each test is logged as ignored, with the reason between the outcome and
    // the name.
    std::string expected;
    for (const std::string& name : hardware_tests) {
        expected += std::string("ignored: ") + reason + " " + name + "\n";
    }
    EXPECT_EQ(qor_test::read_file(log), expected);

    // This run writes to the same log path as the first one. As the match below covers the whole
    // file, it also shows that the six earlier lines were replaced and not added to.
    const ProcessResult timed = run_process(test_paths::hardware_e2e,
                                            {"--logfile", log, "-Z", "unstable-options",
                                             "--ignored", "--report-time", "--exact", host_test},
                                            unstable());
    EXPECT_EQ(timed.exit_code, 0) << timed.err;
    // The time has three decimals, as in <0.012s>. The test name holds only letters and
    // underscores, so it can stand in the pattern unescaped.
    EXPECT_TRUE(
        std::regex_match(qor_test::read_file(log),
                         std::regex(std::string("ok ") + host_test + " <[0-9]+\\.[0-9]{3}s>\n")))
        << qor_test::read_file(log);
}

TEST(ReportFormats, LogFileThatCannotBeCreatedStopsTheRunBeforeAnyOutput) {
    qor_test::TempDir temp;
    // The directory named missing does not exist, so creating the log fails with code 2, which is
    // ENOENT.
    const ProcessResult result =
        run_process(test_paths::hardware_e2e, {"--logfile", temp.file("missing/run.log")});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.out, "");
    // The warning has no newline at its end, so the error follows on the same line.
    EXPECT_EQ(result.err,
              "warning: `--logfile` is deprecated"
              "error: io error when running tests: Os { code: 2, kind: NotFound, message: \"No "
              "such file or directory\" }\n");
}

TEST(ReportFormats, ReportFileAndLogFileNamingOneFileStopTheRunBeforeAnyOutput) {
    qor_test::TempDir temp;
    const std::string log = temp.file("run.log");
    const std::string hard_link = temp.file("hard.log");
    const std::string symbolic_link = temp.file("symbolic.log");
    // Known contents make it visible if a run empties the log before it notices the clash.
    const std::string earlier = "written before the run\n";
    { std::ofstream(log) << earlier; }
    std::filesystem::create_hard_link(log, hard_link);
    std::filesystem::create_symlink(log, symbolic_link);
    // Four ways to name one file: the same path, two spellings of a path that does not exist yet,
    // a hard link and a symbolic link. Comparing the strings would catch only the first, and the
    // second has no existing file to compare.
    const struct {
        std::string report;
        std::string log;
    } cases[] = {
        {log, log},
        {temp.file("new.xml"), temp.path() + "/./new.xml"},
        {hard_link, log},
        {symbolic_link, log},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report + " " + c.log);
        ProcessOptions options;
        options.environment["XML_OUTPUT_FILE"] = c.report;
        // With --ignored the tests would really run, so the empty output below shows that the run
        // stopped before them.
        const ProcessResult result =
            run_process(test_paths::hardware_e2e, {"--logfile", c.log, "--ignored"}, options);
        EXPECT_EQ(result.exit_code, 101);
        EXPECT_EQ(result.out, "");
        // The message repeats both paths as the caller spelled them, with links and "/./" left
        // unresolved.
        EXPECT_EQ(result.err,
                  "warning: `--logfile` is deprecated"
                  "error: XML_OUTPUT_FILE `" +
                      c.report + "` and --logfile `" + c.log + "` name the same file\n");
        // Checked after every case: the log keeps its old text, and the file that did not exist
        // has not been created by the attempt.
        EXPECT_EQ(qor_test::read_file(log), earlier);
        EXPECT_FALSE(std::filesystem::exists(temp.file("new.xml")));
    }
}

// Runs the suite with standard output on `stdout_fd`; returns the exit code
// and what standard error received.
std::pair<int, std::string> run_with_stdout(int stdout_fd,
                                            const std::vector<std::string>& arguments) {
    const ProcessResult result =
        qor_test::run_with_standard_output_on(stdout_fd, test_paths::hardware_e2e, arguments,
                                              {.environment = {{"QOR_TEST_UNSTABLE", "1"}}});
    // Returning a pair lets one comparison check the exit code and the error text together.
    return {result.exit_code, result.err};
}

TEST(ReportFormats, UnwritableStandardOutputEndsTheRunWithTheErrorLine) {
    // A write to a pipe without a reader raises SIGPIPE by default, which would kill the process.
    // Expecting exit code 101 and a message therefore also requires that the suite survives the
    // signal and sees EPIPE, code 32.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    ASSERT_EQ(::close(pipe_fds[0]), 0);  // the reader is gone before anything is written
    // Opening /dev/full works, but each write to it fails with ENOSPC, code 28, as on a full disk.
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_NE(full, -1);
    const std::string broken_pipe =
        "error: io error when running tests: Os { code: 32, kind: BrokenPipe, message: \"Broken "
        "pipe\" }\n";
    const std::string disk_full =
        "error: io error when running tests: Os { code: 28, kind: StorageFull, message: \"No space "
        "left on device\" }\n";
    // The empty entry is the default format. The formats are tried separately because the error
    // has to come out the same whichever of them is writing.
    const std::vector<std::string> formats[] = {
        {},
        {"-q"},
        {"-Z", "unstable-options", "--format", "json"},
        {"-Z", "unstable-options", "--format", "junit"},
    };
    // Both descriptors can be reused for each format, since a failed write leaves neither the pipe
    // nor the device in another state.
    for (const auto& format : formats) {
        EXPECT_EQ(run_with_stdout(pipe_fds[1], format), std::make_pair(101, broken_pipe));
        EXPECT_EQ(run_with_stdout(full, format), std::make_pair(101, disk_full));
    }
    ::close(pipe_fds[1]);
    ::close(full);
}

TEST(ReportFormats, ClosedStandardOutputIsNotAnError) {
    ProcessOptions closed;
    // The child starts without descriptor 1 at all. Unlike a descriptor whose writes fail, this
    // must leave the exit code at 0 and standard error empty.
    closed.closed_descriptors = {1};
    const ProcessResult result = run_process(test_paths::hardware_e2e, {}, closed);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
}

}  // namespace

namespace {

// The text as it must read once decoded. Quotes and newlines need escaping in JSON, "]]>" would
// close a CDATA section, and XML 1.0 does not allow the escape character. The three bytes after
// "bad" are U+FFFD, the replacement character, in UTF-8.
const std::string awkward_text =
    "quote \" tag <b> & ]]> <?pi?> \x1b[31mred\x1b[0m bad \xef\xbf\xbd end\nsecond line\n";

std::vector<std::string> fixture_arguments(std::vector<std::string> format) {
    // The name is a filter that matches both the failing and the passing test. With one test
    // thread the failing one is reported first, as the JSON test expects, and --show-output adds
    // the output of the passing one.
    format.insert(format.end(), {"--test-threads", "1", "--show-output", "report_awkward_output"});
    return format;
}

TEST(ReportFormats, AwkwardOutputSurvivesTheJsonEvents) {
    // Here the macro stands in the test body itself, so it ends the whole test.
    if (::access(jq, X_OK) != 0)
        GTEST_SKIP() << "jq is not installed";
    const ProcessResult result =
        run_process(test_paths::fixture_suite,
                    fixture_arguments({"-Z", "unstable-options", "--format", "json"}), unstable());
    EXPECT_EQ(result.exit_code, 101);
    // Events without a stdout field are dropped, as jq treats the missing value as false. What
    // remains is name, "|", text, "|" for each test.
    const std::string outputs =
        jq_output(result.out, R"(select(.stdout) | .name, "|", .stdout, "|")");
    // The failing test's output goes on with its panic report.
    EXPECT_TRUE(outputs.starts_with("report_awkward_output_fails|" + awkward_text)) << outputs;
    // The passing test's text is followed directly by the separator, so nothing may be added to
    // it.
    EXPECT_TRUE(outputs.ends_with("|report_awkward_output_passes|" + awkward_text + "|"))
        << outputs;
}

TEST(ReportFormats, AwkwardOutputKeepsTheJunitDocumentValid) {
    const ProcessResult result =
        run_process(test_paths::fixture_suite,
                    fixture_arguments({"-Z", "unstable-options", "--format", "junit"}), unstable());
    EXPECT_EQ(result.exit_code, 101);
    // The awkward text contains newlines of its own, so a count of one means that none of them
    // reaches the document raw and only the closing one is left.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    expect_valid_junit(result.out);
}

}  // namespace
