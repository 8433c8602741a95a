// The JUnit XML report, written into memory, checked byte for byte and
// validated against the build servers' schemas.
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "report/junit.hpp"
#include "report/junit_text.hpp"
#include "report/run_reporter.hpp"
#include "report_writer_fixture.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using namespace report_test;

// Feeds test results to the JUnit writer and compares the document left in recorded with one put
// together from declaration, suite_element, the expected testcases and closing. Most tests go
// through run(), which sends events to a RunReporter that drives the writer; the others call the
// writer directly to stop early, to list tests or to make a write fail. The writer puts out the
// declaration when the run begins and the rest only when it ends, because the counts stand in the
// opening suite element. Where xmllint is installed, documents are also validated against two
// schemas.
constexpr const char* xmllint = "/usr/bin/xmllint";
constexpr const char* declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// Holds the only newline of the document, at its very end.
constexpr const char* closing = "<system-out/><system-err/></testsuite></testsuites>\n";

// The total includes the ignored tests. The space before the closing bracket is part of the
// expected bytes.
std::string suite_element(std::size_t failed, std::size_t total, std::size_t ignored) {
    return "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" "
           "failures=\"" +
           std::to_string(failed) + "\" tests=\"" + std::to_string(total) + "\" skipped=\"" +
           std::to_string(ignored) + "\" >";
}

class JunitReport : public WriterTest {
  protected:
    qor::JunitReportWriter junit{memory_output(recorded)};
    qor::RunState state;
    // run() reads this when it creates its reporter, so a test has to set it before calling run().
    bool show_output = false;

    //! Runs the given results through a run reporter, as a run does, and
    //! returns whether the writer says the run passed.
    bool run(const std::vector<qor::TestCompletion>& results) {
        qor::RunReporter reporter(junit, std::nullopt, show_output);
        EXPECT_TRUE(reporter.handle_run_event({RunEvent::Filtered{results.size(), 7}}).ok());
        for (const auto& result : results) {
            EXPECT_TRUE(reporter.handle_run_event({RunEvent::Wait{result.meta}}).ok());
            EXPECT_TRUE(reporter.handle_run_event({RunEvent::Result{result}}).ok());
        }
        // Ending the run makes the writer put out the suite and its testcases, so recorded.text is
        // complete only after this call.
        auto passed = reporter.end_run();
        EXPECT_TRUE(passed.ok());
        // The value is read only if writing succeeded; a write error counts as a run that didn't
        // pass.
        return passed.ok() && passed.value();
    }

    //! Validates the document written so far against both schemas.
    void expect_valid_document() const {
        if (::access(xmllint, X_OK) != 0)
            GTEST_SKIP() << "xmllint is not installed";
        qor_test::TempDir temp;
        const std::string path = temp.file("report.xml");
        // The temporary stream closes the file at the end of the statement, so xmllint reads a
        // complete document.
        std::ofstream(path) << recorded.text;
        for (const char* schema : {"junit-10.xsd", "jenkins-junit-4.xsd"}) {
            const auto checked = qor_test::run_process(
                xmllint, {"--noout", "--schema",
                          std::string(test_paths::fixtures_dir) + "/report/" + schema, path});
            EXPECT_EQ(checked.exit_code, 0) << schema << ": " << checked.err << recorded.text;
        }
    }
};

TEST_F(JunitReport, IgnoredTestsAreCountedButHaveNoTestcase) {
    EXPECT_TRUE(run({completion(ignored_meta("a", reason), Outcome::ignored()),
                     completion(ignored_meta("b", reason), Outcome::ignored())}));
    // Both tests count in tests and in skipped, giving 0, 2, 2, yet closing follows the suite
    // element at once.
    EXPECT_EQ(recorded.text, declaration + suite_element(0, 2, 2) + closing);
    expect_valid_document();
}

TEST_F(JunitReport, TestcaseOfEachOutcome) {
    // A newline can't stand in the one-line document, so the CDATA section is closed, &#xA; is
    // written and a new section is opened; a newline at the end of the output therefore leaves an
    // empty section behind. Failed tests show their output even without show_output, while a
    // timed-out test doesn't show it even with the flag set.
    const struct {
        Outcome outcome;
        std::string output;
        bool show_output;
        const char* after_opener;
    } cases[] = {
        {Outcome::ok(), "", false, "/>"},
        {Outcome::ok(), "out", false, "/>"},
        {Outcome::ok(), "", true, "/>"},
        {Outcome::ok(), "a\nb", true,
         "><system-out><![CDATA[a]]>&#xA;<![CDATA[b]]></system-out></testcase>"},
        {Outcome::failed(), "", false, "><failure type=\"assert\"/></testcase>"},
        {Outcome::failed(), "panicked\n", false,
         "><failure type=\"assert\"/><system-out><![CDATA[panicked]]>&#xA;<![CDATA[]]>"
         "</system-out></testcase>"},
        {Outcome::failed_with_message("panicked after reporting success"), "", false,
         "><failure message=\"panicked after reporting success\" type=\"assert\"/></testcase>"},
        {Outcome::failed_with_message("a \"b\" <c> & d\ne"), "x", false,
         "><failure message=\"a &quot;b&quot; &lt;c&gt; &amp; d&#xA;e\" type=\"assert\"/>"
         "<system-out><![CDATA[x]]></system-out></testcase>"},
        {Outcome::time_limit_exceeded(), "never shown", true,
         "><failure type=\"timeout\"/></testcase>"},
    };
    for (const auto& c : cases) {
        recorded.text.clear();
        // The fixture is built once for the whole loop, so each row needs a new writer for a
        // document of its own.
        junit = qor::JunitReportWriter(memory_output(recorded));
        show_output = c.show_output;
        const bool passed = run({completion(test_meta("t"), c.outcome, c.output, 1500ms)});
        EXPECT_EQ(passed, !c.outcome.is_failure());
        const std::size_t failed = c.outcome.is_failure() ? 1 : 0;
        // The duration of 1500ms appears as 1.5 seconds.
        EXPECT_EQ(recorded.text, declaration + suite_element(failed, 1, 0) +
                                     R"(<testcase classname="integration" name="t" time="1.5")" +
                                     c.after_opener + closing);
        expect_valid_document();
    }
}

TEST_F(JunitReport, UntimedTestsTakeZeroSecondsInFinishingOrder) {
    // The names are chosen so that sorting would swap them; the document must keep the order in
    // which the results came in. A unit test gets the class name root, and a missing duration is
    // written as 0.
    EXPECT_TRUE(run({completion(test_meta("second"), Outcome::ok()),
                     completion(test_meta("first", qor::TestKind::unit), Outcome::ok())}));
    EXPECT_EQ(recorded.text, declaration + suite_element(0, 2, 0) +
                                 R"(<testcase classname="integration" name="second" time="0"/>)" +
                                 R"(<testcase classname="root" name="first" time="0"/>)" + closing);
}

TEST_F(JunitReport, DocumentStaysOneWellFormedLineWhateverTheTestsPrint) {
    show_output = true;
    // Mixes what could break the document: colour codes, ]]> which would end a CDATA section,
    // markup, invalid UTF-8, and ef bf be, which is valid UTF-8 but a character XML 1.0 forbids.
    // The zero byte is added separately because a C string literal would end there.
    const std::string output =
        "colour \x1b[31mred\x1b[0m\r\n]]> <?pi?> & <tag> \xff\xfe tab\t \xef\xbf\xbe nul" +
        std::string(1, '\0') + "\n\n";
    // One failed and one passed test print the same text, so both ways of showing output are
    // covered. The failure makes run() return false.
    EXPECT_FALSE(run({completion(test_meta("odd<name>&\"q\""), Outcome::failed(), output),
                      completion(test_meta("fine"), Outcome::ok(), output)}));
    EXPECT_EQ(std::count(recorded.text.begin(), recorded.text.end(), '\n'), 1);
    EXPECT_EQ(recorded.text.back(), '\n');
    EXPECT_NE(recorded.text.find(R"(name="odd&lt;name&gt;&amp;&quot;q&quot;")"), std::string::npos);
    expect_valid_document();
}

TEST_F(JunitReport, LargeOutputLeavesInPiecesAndTheDocumentStaysValid) {
    show_output = true;
    std::string output;
    // There is no newline within the first MiB, so the writer can't wait for line ends to cut its
    // pieces. A cut may fall inside ]]> or inside the three bytes of the euro sign.
    while (output.size() < (std::size_t{1} << 20))
        output += "]]> <?pi?> \xff\xe2\x82\xac one long line without an end ";
    output += "\nlast line\n";
    EXPECT_TRUE(run({completion(test_meta("large"), Outcome::ok(), output)}));
    // The expected text is converted as a whole: forbidden characters are replaced first, then the
    // result is wrapped in CDATA.
    EXPECT_NE(recorded.text.find("<system-out>" + qor::to_cdata(qor::xml_character_data(output)) +
                                 "</system-out>"),
              std::string::npos);
    // Less than a quarter of the output may wait unflushed, which rules out building the whole
    // document in memory before writing.
    EXPECT_LT(recorded.most_unflushed_bytes, output.size() / 4);
    expect_valid_document();
}

TEST_F(JunitReport, OutputWithoutForbiddenCharactersKeepsItsBytes) {
    show_output = true;
    // XML 1.0 allows tab, carriage return and 0x7f, so they stay as raw bytes and aren't replaced
    // or written as references.
    EXPECT_TRUE(run({completion(test_meta("t"), Outcome::ok(), "caf\xc3\xa9\r\t\x7f")}));
    EXPECT_NE(recorded.text.find("<![CDATA[caf\xc3\xa9\r\t\x7f]]>"), std::string::npos);
}

TEST_F(JunitReport, ListingIsNotSupported) {
    // A braced list is evaluated from left to right, so the three calls happen in the order of a
    // real listing.
    const qor::IoStatus results[] = {junit.begin_discovery(),
                                     junit.test_discovered(test_meta("t"), "test"),
                                     junit.end_discovery({})};
    for (const auto& result : results) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().describe(),
                  "Custom { kind: NotFound, error: \"not yet implemented!\" }");
    }
    // The refused calls must not even write the declaration.
    EXPECT_EQ(recorded.text, "");
}

TEST_F(JunitReport, StoppedRunLeavesOnlyTheDeclaration) {
    // The run is begun and gets a result but is never ended. The finished test is accepted without
    // any output, so only the declaration is there.
    ASSERT_TRUE(junit.begin_run(3, std::nullopt).ok());
    ASSERT_TRUE(junit.test_finished(completion(test_meta("t"), Outcome::ok()), state).ok());
    EXPECT_EQ(recorded.text, declaration);
}

TEST_F(JunitReport, ReturnsTheFirstWriteError) {
    // The first write is the declaration and the second is the <testsuites> tag, so the failure
    // hits in the middle of end_run. Nothing may be written after it, and end_run must return that
    // error.
    recorded.failing_write = 3;
    ASSERT_TRUE(junit.begin_run(1, std::nullopt).ok());
    const auto passed = junit.end_run(state);
    ASSERT_FALSE(passed.ok());
    EXPECT_EQ(passed.error().os_code(), EPIPE);
    EXPECT_EQ(recorded.text, std::string(declaration) + "<testsuites>");
}

}  // namespace
