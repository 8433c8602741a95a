// Runs of the misbehaving suite in which a test crashes the process (a null
// dereference, abort, double frees, a division by zero) in the default run,
// without supervision: the process still ends by the crash's signal, standard
// error names the test and the signal and shows what the test printed, and
// the report is completed in every format: the crashed test failed, the
// results before it kept, the JUnit documents (standard output and the
// report file) whole and valid.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.hpp"
#include "test_paths.hpp"
#include "without_core_files.hpp"

namespace {

using qor_test::ProcessResult;

constexpr const char* xmllint = "/usr/bin/xmllint";
constexpr const char* passing_test = "crash_a_passes_first";

struct CrashKind {
    std::string test;
    int signal;
    std::string signal_text;            // as the report names it
    std::string printed;                // what the test printed before it crashed
    bool fault_address;                 // whether the kernel gives the signal a fault address
    bool a_fault_or_heap_error = true;  // not a plain abort()
};

// The address and thread sanitizers take the faults and the double frees
// themselves and end the process their own way; a plain abort() is left to
// the harness.
bool handled_by_the_sanitizer(const CrashKind& kind) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return kind.a_fault_or_heap_error;
#else
    (void)kind;
    return false;
#endif
}

const std::vector<CrashKind>& crash_kinds() {
    static const std::vector<CrashKind> kinds = {
        {"crash_dereferences_null", SIGSEGV, "signal 11 (SIGSEGV)",
         "misbehaving: printed before the null dereference", true},
        {"crash_raises_sigsegv", SIGSEGV, "signal 11 (SIGSEGV)",
         "misbehaving: printed before raising SIGSEGV", false},
        {"crash_aborts", SIGABRT, "signal 6 (SIGABRT)", "misbehaving: printed before abort", false,
         false},
        {"crash_frees_twice", SIGABRT, "signal 6 (SIGABRT)",
         "misbehaving: printed before the double free", false},
        {"crash_frees_a_large_block_twice", SIGABRT, "signal 6 (SIGABRT)",
         "misbehaving: printed before the large double free", false},
        {"crash_divides_by_zero", SIGFPE, "signal 8 (SIGFPE)",
         "misbehaving: printed before the division by zero", true},
    };
    return kinds;
}

class CrashReport : public qor_test::WithoutCoreFiles {};

ProcessResult run_suite(const std::vector<std::string>& arguments,
                        std::map<std::string, std::optional<std::string>> environment = {}) {
    environment.insert({{"QOR_TEST_UNSTABLE", "1"}, {"QOR_TEST_ISOLATION", std::nullopt}});
    return qor_test::run_in_clean_environment(test_paths::misbehaving_suite, arguments,
                                              {.environment = std::move(environment)});
}

std::vector<std::string> crash_run(const CrashKind& kind, const std::string& format,
                                   const std::string& threads = "1",
                                   const std::string& neighbour = passing_test) {
    return {"--ignored", "--exact", neighbour,          kind.test,  "--test-threads",
            threads,     "-Z",      "unstable-options", "--format", format};
}

// The lines on standard error that name the crashed test, the signal and
// (for a fault) its address, then what the test printed.
void expect_crash_named(const CrashKind& kind, const std::string& err) {
    std::string line = "\nerror: test `" + kind.test + "` crashed: " + kind.signal_text;
    if (kind.fault_address)
        line += ", fault address 0x";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_NE(err.find("---- " + kind.test + " stdout ----\n" + kind.printed + "\n"),
              std::string::npos)
        << err;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Problems xmllint finds in `document` against the build servers' schema:
// empty when it is whole and valid.
std::string schema_problems(const std::string& document) {
    qor_test::TempDir temp;
    const std::string path = temp.file("report.xml");
    std::ofstream(path) << document;
    std::string problems;
    for (const char* schema : {"junit-10.xsd", "jenkins-junit-4.xsd"}) {
        const ProcessResult checked = qor_test::run_process(
            xmllint, {"--noout", "--schema",
                      std::string(test_paths::fixtures_dir) + "/report/" + schema, path});
        if (checked.exit_code != 0)
            problems += std::string(schema) + ": " + checked.err;
    }
    return problems.empty() ? problems : problems + document;
}

// A JUnit document that holds the crashed test as a failure with the signal
// as its message and its output, and the passing test without one.
void expect_junit_with_the_crash(const CrashKind& kind, const std::string& document) {
    const std::regex crashed("<testcase [^>]*name=\"" + kind.test +
                             "\"[^>]*>(?:(?!</testcase>).)*<failure[^>]*>?(?:(?!</testcase>).)*" +
                             kind.printed);
    EXPECT_TRUE(std::regex_search(document, crashed)) << document;
    EXPECT_NE(document.find("the test process was killed by " + kind.signal_text),
              std::string::npos)
        << document;
    EXPECT_TRUE(std::regex_search(
        document, std::regex("<testcase [^>]*name=\"" + std::string(passing_test) + "\"[^>]*/>")))
        << document;
    // The suite's count is that of the testcases it holds, as readers total them.
    std::smatch tests;
    ASSERT_TRUE(
        std::regex_search(document, tests, std::regex(R"re(<testsuite [^>]* tests="([0-9]+)")re")))
        << document;
    std::size_t testcases = 0;
    for (std::size_t at = document.find("<testcase "); at != std::string::npos;
         at = document.find("<testcase ", at + 1))
        ++testcases;
    EXPECT_EQ(tests[1].str(), std::to_string(testcases)) << document;
    // Where xmllint is not installed, only the checks above can be made.
    if (::access(xmllint, X_OK) == 0) {
        EXPECT_EQ(schema_problems(document), "");
    }
}

TEST_F(CrashReport, EndsByTheSignalAfterNamingTheTestAndCompletingThePlainReport) {
    for (const CrashKind& kind : crash_kinds()) {
        SCOPED_TRACE(kind.test);
        if (handled_by_the_sanitizer(kind))
            continue;
        const ProcessResult result = run_suite(crash_run(kind, "pretty"));
        EXPECT_EQ(result.signal, kind.signal) << result.err;
        expect_crash_named(kind, result.err);
        EXPECT_NE(result.out.find("test " + std::string(passing_test) + " ... ok\n"),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("test " + kind.test + " ... FAILED\n"), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find(kind.printed + "\nnote: the test process was killed by " +
                                  kind.signal_text + "\n"),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("\ntest result: FAILED. 1 passed; 1 failed; 0 ignored;"),
                  std::string::npos)
            << result.out;
    }
}

TEST_F(CrashReport, JsonStreamEndsWithTheFailedTestAndAFailedSuite) {
    for (const CrashKind& kind : crash_kinds()) {
        SCOPED_TRACE(kind.test);
        if (handled_by_the_sanitizer(kind))
            continue;
        const ProcessResult result = run_suite(crash_run(kind, "json"));
        EXPECT_EQ(result.signal, kind.signal) << result.err;
        expect_crash_named(kind, result.err);
        const std::vector<std::string> lines = lines_of(result.out);
        ASSERT_GE(lines.size(), 3u) << result.out;
        for (const std::string& line : lines)
            EXPECT_TRUE(line.starts_with("{ ") && line.ends_with(" }")) << line;
        EXPECT_NE(result.out.find("{ \"type\": \"test\", \"name\": \"" + std::string(passing_test) +
                                  "\", \"event\": \"ok\""),
                  std::string::npos)
            << result.out;
        EXPECT_TRUE(lines[lines.size() - 2].starts_with(
            "{ \"type\": \"test\", \"name\": \"" + kind.test + "\", \"event\": \"failed\", " +
            "\"stdout\": \"" + kind.printed +
            "\\n\", \"message\": \"the test process was "
            "killed by " +
            kind.signal_text + "\""))
            << result.out;
        EXPECT_TRUE(lines.back().starts_with(
            "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 1, "))
            << result.out;
    }
}

TEST_F(CrashReport, JunitDocumentOnStandardOutputIsWholeAndValid) {
    for (const CrashKind& kind : crash_kinds()) {
        SCOPED_TRACE(kind.test);
        if (handled_by_the_sanitizer(kind))
            continue;
        // A third test, after the crash in the run's order, never runs: the
        // document holds and counts the two that did.
        std::vector<std::string> arguments = crash_run(kind, "junit");
        arguments.push_back("ender_good_third");
        const ProcessResult result = run_suite(arguments);
        EXPECT_EQ(result.signal, kind.signal) << result.err;
        expect_crash_named(kind, result.err);
        EXPECT_NE(result.out.find("failures=\"1\" tests=\"2\""), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("ender_good_third"), std::string::npos) << result.out;
        expect_junit_with_the_crash(kind, result.out);
    }
}

TEST_F(CrashReport, ReportFileIsPutInPlaceWholeAndValid) {
    for (const CrashKind& kind : crash_kinds()) {
        SCOPED_TRACE(kind.test);
        if (handled_by_the_sanitizer(kind))
            continue;
        qor_test::TempDir temp;
        const std::string path = temp.file("report.xml");
        const ProcessResult result =
            run_suite(crash_run(kind, "pretty"), {{"XML_OUTPUT_FILE", path}});
        EXPECT_EQ(result.signal, kind.signal) << result.err;
        expect_crash_named(kind, result.err);
        ASSERT_EQ(::access(path.c_str(), F_OK), 0) << result.err;
        expect_junit_with_the_crash(kind, qor_test::read_file(path));
        // Nothing but the document stays behind in the directory.
        const ProcessResult listed = qor_test::run_process("/bin/ls", {"-A", temp.path()});
        EXPECT_EQ(listed.out, "report.xml\n");
    }
}

// A test running beside the crashed one is named; its result never comes.
TEST_F(CrashReport, NamesTheTestsRunningBesideTheCrash) {
    const CrashKind& kind = crash_kinds().front();
    if (handled_by_the_sanitizer(kind))
        GTEST_SKIP() << "the sanitizer reports this crash itself";
    const ProcessResult result = run_suite(crash_run(kind, "json", "2", "crash_b_runs_beside"));
    EXPECT_EQ(result.signal, kind.signal) << result.err;
    expect_crash_named(kind, result.err);
    EXPECT_NE(result.err.find("note: test `crash_b_runs_beside` was running too\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("\"name\": \"crash_b_runs_beside\", \"event\""), std::string::npos)
        << result.out;
    EXPECT_TRUE(
        lines_of(result.out)
            .back()
            .starts_with(
                "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 0, \"failed\": 1, "))
        << result.out;
}

// The backtrace starts at the code that crashed (the test's own file), not
// in the signal handler, and leaves out the harness below the test body.
TEST_F(CrashReport, ShowsABacktraceOfTheFaultingThreadWhenAskedFor) {
    for (const CrashKind& kind : crash_kinds()) {
        SCOPED_TRACE(kind.test);
        if (handled_by_the_sanitizer(kind))
            continue;
        const ProcessResult result = run_suite(crash_run(kind, "pretty"), {{"QOR_BACKTRACE", "1"}});
        EXPECT_EQ(result.signal, kind.signal) << result.err;
        const std::size_t output = result.err.find("---- " + kind.test + " stdout ----\n");
        const std::size_t backtrace = result.err.find("stack backtrace:\n");
        ASSERT_NE(backtrace, std::string::npos) << result.err;
        EXPECT_LT(output, backtrace) << result.err;
        const std::string shown = result.err.substr(backtrace);
        EXPECT_TRUE(std::regex_search(shown, std::regex("\n   0: ")));
        EXPECT_NE(shown.find("tests/misbehaving/crashes.cpp:"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("crash_report"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("run_body"), std::string::npos) << shown;
        EXPECT_NE(shown.find("note: Some details are omitted"), std::string::npos) << shown;
    }
}

// A run whose standard output is a pipe that nobody reads, and how long it took.
std::pair<ProcessResult, std::chrono::steady_clock::duration> run_with_unread_output(
    const std::vector<std::string>& arguments, const std::string& report_file) {
    int output[2];
    EXPECT_EQ(::pipe(output), 0);
    const auto started = std::chrono::steady_clock::now();
    ProcessResult result = qor_test::run_with_standard_output_on(
        output[1], test_paths::misbehaving_suite, arguments,
        qor_test::clean_environment({.environment = {{"QOR_TEST_UNSTABLE", "1"},
                                                     {"QOR_TEST_ISOLATION", std::nullopt},
                                                     {"XML_OUTPUT_FILE", report_file}}}));
    const auto took = std::chrono::steady_clock::now() - started;
    ::close(output[0]);
    ::close(output[1]);
    return {std::move(result), took};
}

// The report lock is held by the main thread, which waits for a reader of
// standard output that never comes: the report cannot be completed. The
// crash is still named, the process still ends by its signal after the time
// the report is given, and no document stands at the report file's path.
TEST_F(CrashReport, ThatCannotBeCompletedLeavesNoReportFileAndStillEndsByTheSignal) {
    const CrashKind kind{"crash_aborts_later",
                         SIGABRT,
                         "signal 6 (SIGABRT)",
                         "misbehaving: printed before the late abort",
                         false,
                         false};
    if (handled_by_the_sanitizer(kind))
        GTEST_SKIP() << "the sanitizer reports this crash itself";
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under ThreadSanitizer the neighbour's printing outlasts the pause before "
                    "the crash, so the report lock is still free";
#endif
    qor_test::TempDir temp;
    const std::string path = temp.file("report.xml");
    const auto [run, took] = run_with_unread_output(
        {"--ignored", "--exact", "crash_c_prints_a_lot", kind.test, "--test-threads", "2",
         "--show-output", "-Z", "unstable-options", "--format", "json"},
        path);
    EXPECT_EQ(run.signal, kind.signal) << run.err;
    expect_crash_named(kind, run.err);
    EXPECT_GE(took, std::chrono::seconds(4));
    // Neither the document nor its partial file beside it.
    const ProcessResult listed = qor_test::run_process("/bin/ls", {"-A", temp.path()});
    EXPECT_EQ(listed.out, "");
}

// A thread of a test that has passed faults while its neighbour still runs:
// no running test can be charged, so the run fails as a whole in every
// format and in the report file, saying where the crash happened.
TEST_F(CrashReport, OnAThreadOfNoRunningTestFailsTheRunInEveryFormat) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer reports this crash itself";
#endif
    const std::string where =
        "a thread of test `crash_later_on_a_detached_helper` crashed after the test had ended: "
        "signal 11 (SIGSEGV)";
    const struct {
        const char* format;
        std::string failed_run;
    } cases[] = {
        {"pretty", "\ntest result: FAILED. 2 passed; 0 failed;"},
        {"terse", "\ntest result: FAILED. 2 passed; 0 failed;"},
        {"json", R"({ "type": "suite", "event": "failed", "passed": 2, "failed": 0,)"},
        {"junit", R"(errors="1" failures="0" tests="2")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        qor_test::TempDir temp;
        const std::string path = temp.file("report.xml");
        const ProcessResult result =
            run_suite({"--ignored", "--exact", passing_test, "crash_later_on_a_detached_helper",
                       "crash_b_runs_beside", "--test-threads", "2", "-Z", "unstable-options",
                       "--format", c.format},
                      {{"XML_OUTPUT_FILE", path}});
        EXPECT_EQ(result.signal, SIGSEGV) << result.err;
        EXPECT_NE(result.err.find("\nerror: " + where + ", fault address 0x"), std::string::npos)
            << result.err;
        EXPECT_NE(result.out.find(c.failed_run), std::string::npos) << result.out;
        if (std::string(c.format) == "json") {
            EXPECT_NE(result.out.find(R"("error": ")" + where + "\" }\n"), std::string::npos)
                << result.out;
        }
        if (std::string(c.format) == "junit") {
            EXPECT_NE(result.out.find("<system-err>" + where + "</system-err>"), std::string::npos)
                << result.out;
            if (::access(xmllint, X_OK) == 0) {
                EXPECT_EQ(schema_problems(result.out.substr(result.out.find("<?xml"))), "");
            }
        }
        const std::string document = qor_test::read_file(path);
        EXPECT_NE(document.find(R"( tests="2" failures="0" errors="1" )"), std::string::npos)
            << document;
        EXPECT_NE(document.find("<system-err>" + where + "</system-err></testsuite>"),
                  std::string::npos)
            << document;
        if (::access(xmllint, X_OK) == 0) {
            EXPECT_EQ(schema_problems(document), "");
        }
    }
}

// Without a report to complete, a crash ends the process exactly as before:
// a signal that another process sends is no crash of a test.
TEST_F(CrashReport, ASignalSentFromOutsideEndsTheRunWithoutAReport) {
    qor_test::BackgroundProcess suite(
        test_paths::misbehaving_suite,
        {"--ignored", "--exact", "crash_b_runs_beside", "-Z", "unstable-options", "--format",
         "json"},
        qor_test::clean_environment(
            {.environment = {{"QOR_TEST_UNSTABLE", "1"}, {"QOR_TEST_ISOLATION", std::nullopt}}}));
    // Once its start is reported, the test is running.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (suite.output_so_far().find("\"event\": \"started\", \"name\"") != std::string::npos)
            break;
        ::usleep(10'000);
    }
    ASSERT_EQ(::kill(suite.pid(), SIGABRT), 0);
    const ProcessResult result = suite.wait();
    EXPECT_EQ(result.signal, SIGABRT);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.find("\"type\": \"suite\", \"event\": \"failed\""), std::string::npos)
        << result.out;
}

}  // namespace
