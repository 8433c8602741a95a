// Panic reports, backtraces and the ways a panic ends the process, seen from
// outside through the panic probe program.
#include <signal.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::backtrace_note;
using qor_test::hide_places;
using qor_test::normalised;
using qor_test::ProcessOptions;
using qor_test::ProcessResult;

// Panic locations name sources relative to the workspace root.
const std::string probe_source = "tests/probe/panic_probe.cpp";
// Named by reports that have no place in the probe to point to: exceptions that did not come from
// the panic macro, and the panic raised for a throwing destructor.
const std::string panic_source = "harness/panic/panic.cpp";
constexpr const char* short_mode_note =
    "note: Some details are omitted, run with `QOR_BACKTRACE=full` for a verbose backtrace.\n";

// Runs the probe from the source directory, so short paths start with "./".
ProcessResult run_probe(const std::string& scenario, std::optional<std::string> backtrace = {},
                        const std::string& probe = test_paths::panic_probe) {
    // An absent variable and an empty one are different settings: `nullopt` asks for no backtrace,
    // while `""` is expected to give a short one.
    ProcessOptions options;
    options.environment["QOR_BACKTRACE"] = std::move(backtrace);
    options.working_directory = test_paths::source_dir;
    return qor_test::run_process(probe, {scenario}, options);
}

// Leaves out the backtrace note, so that each caller adds it exactly where it is expected.
std::string message_part(const std::string& thread, const std::string& file,
                         const std::string& message) {
    return qor_test::panic_report(thread, qor_test::some_place_in(file), message);
}

// Test names from the scenario, which may hold dashes.
template <typename Case>
std::string scenario_name(const testing::TestParamInfo<Case>& info) {
    // GoogleTest accepts only letters, digits and underscores in these names, so `std-exception`
    // becomes `std_exception`. Works for any case type with a `scenario` field.
    std::string name = info.param.scenario;
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    return name;
}

// Splits at line ends. A final newline adds no empty line, but one in the middle is kept:
// `a\n\nb\n` gives `a`, an empty line and `b`. Empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        // The case without a further newline has to be handled apart: `npos + 1` wraps to 0 and
        // the loop would start over for ever.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// `file` points at one of the source constants above. `exit_code` is 0 where the probe goes on
// after the panic and 101 where the panic ends its main thread.
struct ReportCase {
    const char* scenario;
    const char* thread;
    const std::string* file;
    std::string message;
    int exit_code;
};

class PanicReport : public testing::TestWithParam<ReportCase> {};

TEST_P(PanicReport, NamesThreadLocationAndMessageThenTheNote) {
    const ReportCase& c = GetParam();
    // An absent variable and `0` must behave alike. Each setting gets a process of its own, so the
    // note is due both times.
    for (const std::optional<std::string>& setting : {std::optional<std::string>(), {"0"}}) {
        const ProcessResult result = run_probe(c.scenario, setting);
        EXPECT_EQ(result.exit_code, c.exit_code);
        // Standard error is compared as a whole, so the note must come last and nothing may be
        // added.
        EXPECT_EQ(normalised(result.err, hide_places),
                  message_part(c.thread, *c.file, c.message) + backtrace_note);
    }
}

// The messages cover the awkward forms: two lines stay two lines, 600 characters are not cut, and
// a payload that is not text gets a placeholder. For foreign exceptions the report names the type,
// adds the `what()` text where there is one, and is placed in the harness's source.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, PanicReport,
    testing::Values(
        ReportCase{"unnamed", "<unnamed>", &probe_source, "probe failed with code 7", 0},
        ReportCase{"main", "main", &probe_source, "probe failed with code 7", 101},
        ReportCase{"multiline", "probe_worker", &probe_source, "first line\nsecond line", 0},
        ReportCase{"long", "probe_worker", &probe_source, std::string(600, 'x'), 0},
        ReportCase{"value", "probe_worker", &probe_source, "<non-text panic payload>", 0},
        ReportCase{"std-exception", "probe_worker", &panic_source,
                   "uncaught exception of type `std::runtime_error`: runner vanished", 0},
        ReportCase{"int-exception", "probe_worker", &panic_source,
                   "uncaught exception of type `int`", 0}),
    scenario_name<ReportCase>);

// Two threads panic one after the other and both panics are caught; the second report ends without
// the note.
TEST(PanicReportNote, IsShownByTheFirstReportOfTheProcessOnly) {
    const ProcessResult result = run_probe("thread");
    EXPECT_EQ(result.out, "caught\ncaught\n");
    EXPECT_EQ(normalised(result.err, hide_places),
              message_part("probe_worker", probe_source, "probe failed with code 7") +
                  backtrace_note +
                  message_part("probe_worker_2", probe_source, "second probe failed"));
}

// Expects the same two reports as the plain `thread` scenario. A backtrace in the second would
// show that the setting had been read again.
TEST(PanicReportNote, ModeStaysAsTheFirstReportFoundIt) {
    const ProcessResult result = run_probe("mode-change");
    EXPECT_EQ(normalised(result.err, hide_places),
              message_part("probe_worker", probe_source, "probe failed with code 7") +
                  backtrace_note +
                  message_part("probe_worker_2", probe_source, "second probe failed"));
}

// Nothing may reach standard error. The probe prints the buffer after `captured:`, which shows
// that the note is captured along with the report.
TEST(PanicReportCapture, GoesIntoTheThreadsCaptureBuffer) {
    const ProcessResult result = run_probe("captured");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(normalised(result.out, hide_places),
              "captured:" + message_part("probe_worker", probe_source, "probe failed with code 7") +
                  backtrace_note);
}

// The lines of a backtrace: entries "   N: name" and their "at" lines.
struct Backtrace {
    // Function names in order, so a name's index is its frame number.
    std::vector<std::string> names;
    // Every line of the backtrace, the entries included, as well as the `at` lines and those that
    // count omitted frames.
    std::vector<std::string> lines;
};

// Cuts out the backtrace that follows the given message and parses it. The message must directly
// precede the heading, which picks the right report when there are several.
Backtrace backtrace_after_message(const std::string& err, const std::string& message) {
    const std::size_t start = err.find(message + "\nstack backtrace:\n");
    // An ASSERT is possible only in functions returning void, so the failure is recorded here and
    // the check below returns an empty backtrace before `npos` gets into the arithmetic.
    EXPECT_NE(start, std::string::npos) << err;
    Backtrace backtrace;
    if (start == std::string::npos)
        return backtrace;
    // 18 is the length of the heading searched for above: 16 characters of `stack backtrace:` and
    // the newline on either side.
    const std::string rest = err.substr(start + message.size() + 18);
    // Reads both forms: in `   0: main` the groups are `0` and `main`, and in full mode the
    // address and dash before the name are skipped. An `at` line has no number after its blanks,
    // so it does not match.
    static const std::regex entry(R"( {0,3}([0-9]+): (?: +0x[0-9a-f]+ - )?(.*))");
    for (const std::string& line : lines_of(rest)) {
        // The backtrace ends at an empty line or at the closing note; later reports are not read.
        if (line.empty() || line.starts_with("note: "))
            break;
        backtrace.lines.push_back(line);
        std::smatch match;
        if (std::regex_match(line, match, entry)) {
            // The size before the insertion is the number due next, so the shown frames must count
            // 0, 1, 2 without a gap, even where others are left out between them.
            EXPECT_EQ(match[1].str(), std::to_string(backtrace.names.size())) << line;
            backtrace.names.push_back(match[2].str());
        }
    }
    return backtrace;
}

// Returns the size when the name is absent, so callers compare the result with `names.size()`. The
// name must match in full.
std::size_t index_of(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return i;
    }
    return names.size();
}

// The defaults describe the `thread` scenario, so most cases give only the probe and the setting.
struct ShortCase {
    const char* probe;
    const char* setting;
    const char* scenario = "thread";
    const char* message = "probe failed with code 7";
    const char* body = "(anonymous namespace)::probe_failing_body";
    //! The one machinery frame that may show before the body: the entry the macro calls.
    const char* entry = "qor::detail::panic_at<";
};

class ShortBacktrace : public testing::TestWithParam<ShortCase> {};

// Short mode has to cut the backtrace at both ends: the panic machinery before the body and the
// harness after it.
TEST_P(ShortBacktrace, RunsFromThePanicToTheTestBody) {
    const ShortCase& c = GetParam();
    const ProcessResult result = run_probe(c.scenario, c.setting, c.probe);
    const Backtrace backtrace = backtrace_after_message(result.err, c.message);
    const std::size_t body = index_of(backtrace.names, c.body);
    // ASSERT, because the checks below count from the body's index.
    ASSERT_LT(body, backtrace.names.size()) << result.err;
    // Nothing of the panic machinery shows but the entry the macro calls, and
    // nothing of the harness after the body.
    EXPECT_LE(body, 1u) << result.err;
    if (body == 1) {
        EXPECT_TRUE(backtrace.names[0].starts_with(c.entry)) << result.err;
    }
    // The body must be the last frame. With the macro's entry at 0 and the body at 1 there are two
    // names; without the entry, one.
    EXPECT_EQ(body + 1, backtrace.names.size()) << result.err;
    bool body_has_relative_path = false;
    for (const std::string& line : backtrace.lines) {
        // Frames cut off at the ends are not announced; a count belongs only between two shown
        // frames.
        EXPECT_EQ(line.find("omitted"), std::string::npos) << line;
        // The whole line has to match: 13 blanks, then the path relative to the working directory,
        // then the line number and no column.
        if (std::regex_match(line,
                             std::regex(R"( {13}at \./tests/probe/panic_probe\.cpp:[0-9]+)"))) {
            body_has_relative_path = true;
        }
    }
    EXPECT_TRUE(body_has_relative_path) << result.err;
    EXPECT_TRUE(result.err.ends_with(short_mode_note)) << result.err;
    // The hint to turn backtraces on must not appear when one is shown.
    EXPECT_EQ(result.err.find(backtrace_note), std::string::npos);
}

// A failed check enters the machinery through another function than a plain panic, hence its own
// `entry`. Its message has three lines, and the backtrace heading must follow the last of them.
const ShortCase failed_check{.probe = test_paths::panic_probe,
                             .setting = "1",
                             .scenario = "check",
                             .message = "check `1 + 1 == 3` failed\n  left: 2\n right: 3",
                             .body = "(anonymous namespace)::probe_check_body",
                             .entry = "qor::detail::fail_check"};

// The optimised probe shows that the markers survive inlining and folding.
INSTANTIATE_TEST_SUITE_P(Settings, ShortBacktrace,
                         testing::Values(ShortCase{test_paths::panic_probe, "1"},
                                         ShortCase{test_paths::panic_probe, "true"},
                                         ShortCase{test_paths::panic_probe, ""}, failed_check,
                                         ShortCase{test_paths::panic_probe_optimized, "1"},
                                         ShortCase{test_paths::panic_probe_optimized, ""}));

// Here hidden frames lie between two shown ones, so exactly one line must say how many were left
// out.
TEST(ShortBacktraceOmissions, CountFramesHiddenBetweenShownOnes) {
    const ProcessResult result = run_probe("hidden-middle", "1");
    const Backtrace backtrace = backtrace_after_message(result.err, "probe failed with code 7");
    std::vector<std::string> omissions;
    for (const std::string& line : backtrace.lines) {
        if (line.find("omitted") != std::string::npos)
            omissions.push_back(line);
    }
    ASSERT_EQ(omissions.size(), 1u) << result.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(omissions[0], match,
                                 std::regex(R"( {6}\[\.\.\. omitted ([0-9]+) frame(s?) \.\.\.\])")))
        << omissions[0];
    // The plural must fit the number: `omitted 1 frame` but `omitted 2 frames`.
    EXPECT_EQ(match[2].str().empty(), match[1].str() == "1") << omissions[0];
    // Numbers grow from the panic outwards, so the failing body comes before the function that
    // called it through the hidden frames.
    EXPECT_LT(index_of(backtrace.names, "(anonymous namespace)::probe_failing_body"),
              index_of(backtrace.names, "(anonymous namespace)::probe_hidden_middle_body"));
}

TEST(FullBacktrace, ShowsEveryFrameWithItsAddressAndNoNote) {
    const ProcessResult result = run_probe("thread", "full");
    const Backtrace backtrace = backtrace_after_message(result.err, "probe failed with code 7");
    ASSERT_FALSE(backtrace.names.empty());
    for (const std::string& line : backtrace.lines) {
        const bool entry = std::regex_match(line, std::regex(R"( {0,3}[0-9]+: +0x[0-9a-f]+ - .*)"));
        // The address column moves the `at` lines from 13 to 31 blanks.
        const bool at =
            std::regex_match(line, std::regex(R"( {31}at /.*:[0-9]+|.{31}at \..*:[0-9]+)"));
        // Each line must be an entry with its address or an `at` line, so a line about omitted
        // frames would fail here.
        EXPECT_TRUE(entry || at) << line;
    }
    // This function belongs to the harness and is hidden in short mode; finding it shows that full
    // mode does not cut the backtrace. The name is the demangled signature, so a changed parameter
    // list has to be changed here as well.
    EXPECT_NE(index_of(backtrace.names,
                       "qor::catch_panic(std::function<void ()> const&, "
                       "std::optional<qor::PanicLocation>)"),
              backtrace.names.size());
    // Full mode shows the debug information's path unchanged.
    EXPECT_NE(result.err.find("                               at " +
                              std::string(test_paths::debug_source_dir) + "/" + probe_source + ":"),
              std::string::npos);
    EXPECT_EQ(result.err.find("note:"), std::string::npos);
}

// No setting is given, so the first report has only the note. The destructor's panic must still
// print a backtrace, and a third report, placed in the harness, ends the process.
TEST(PanicInDestructor, ReportsWithFullBacktraceThenAborts) {
    const ProcessResult result = run_probe("destructor");
    EXPECT_EQ(result.signal, SIGABRT);
    const std::string err = normalised(result.err, hide_places);
    EXPECT_TRUE(
        err.starts_with(message_part("probe_worker", probe_source, "first panic") + backtrace_note))
        << err;
    // The search uses the second message, which skips the first report.
    const Backtrace backtrace = backtrace_after_message(err, "destructor panicked");
    EXPECT_FALSE(backtrace.names.empty());
    EXPECT_TRUE(err.ends_with(
        message_part("probe_worker", panic_source, "panic in a destructor during cleanup") +
        "thread caused non-unwinding panic. aborting.\n"))
        << err;
}

// `out` and `err` are the complete expected streams, `err` with places and thread ids hidden.
struct AbortCase {
    const char* scenario;
    std::string out;
    std::string err;
};

class ProcessEndingPanic : public testing::TestWithParam<AbortCase> {};

TEST_P(ProcessEndingPanic, WritesItsLinesAndAborts) {
#ifdef __SANITIZE_ADDRESS__
    // The prefix covers all three overflow scenarios: `overflow`, `overflow-main` and
    // `overflow-reused`.
    if (std::string_view(GetParam().scenario).starts_with("overflow"))
        GTEST_SKIP() << "AddressSanitizer ends a stack overflow with its own fault handling";
#endif
#ifdef __SANITIZE_THREAD__
    // Under ThreadSanitizer's runtime the main thread's overflow is not found
    // in the guarded range and ends by SIGSEGV without the report.
    if (std::string_view(GetParam().scenario) == "overflow-main")
        GTEST_SKIP() << "the main thread's overflow is not reported under ThreadSanitizer";
#endif
    const ProcessResult result = run_probe(GetParam().scenario);
    // The process must end by the signal itself, not by an exit code.
    EXPECT_EQ(result.signal, SIGABRT);
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(normalised(result.err, hide_places), GetParam().err);
}

// `captured-abort` shows that text captured before the abort is still written to standard output.
// In `panic-in-report` the reporting itself fails, so a shorter form without the thread's name is
// expected, with neither note nor backtrace.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, ProcessEndingPanic,
    testing::Values(
        AbortCase{"non-unwinding", "",
                  message_part("probe_worker", "probe.cpp", "cannot unwind here") + backtrace_note +
                      "thread caused non-unwinding panic. aborting.\n"},
        AbortCase{"captured-abort", "printed by the test\n",
                  message_part("probe_worker", "probe.cpp", "cannot unwind here") + backtrace_note +
                      "thread caused non-unwinding panic. aborting.\n"},
        AbortCase{"panic-in-report", "",
                  "panicked at " + probe_source +
                      ":<line>:<col>:\nthe report failed\n"
                      "thread panicked while processing panic. aborting.\n"},
        AbortCase{"overflow", "",
                  "\nthread 'probe_overflower' (<tid>) has overflowed its stack\n"
                  "fatal runtime error: stack overflow, aborting\n"},
        AbortCase{"overflow-main", "",
                  "\nthread 'main' (<tid>) has overflowed its stack\n"
                  "fatal runtime error: stack overflow, aborting\n"},
        AbortCase{"overflow-reused", "",
                  "\nthread 'probe_overflower' (<tid>) has overflowed its stack\n"
                  "fatal runtime error: stack overflow, aborting\n"}),
    scenario_name<AbortCase>);

}  // namespace
