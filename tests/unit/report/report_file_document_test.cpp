// The report file's own JUnit dialect: a testcase for every test, failures
// that say why, measured times, a suite named after the executable, output
// in one CDATA section; checked byte for byte and against the schema.
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/report_file_document.hpp"
#include "report_memory_output.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using namespace std::chrono_literals;
using qor::Outcome;
using qor::ReportFileSuite;
using qor::ReportFileTest;
using report_test::ignored_meta;
using report_test::test_meta;

// Renders hand-made test records with report_file_document and compares the XML text with what is
// expected. The records come from finished, which gives them all the same duration, and share one
// suite whose host, timestamp and time are fixed so that the output is the same on every machine.
// Most documents also go through expect_valid, which has xmllint check them against two schema
// files, and so the well-formedness of the escaping is tested by a real parser too. The choice of
// class names is tested on its own, without a document.
constexpr const char* xmllint = "/usr/bin/xmllint";

// The suite time is rounded to milliseconds, so 1234567us appears as 1.235. With no shard the
// suite has the id 0.
const ReportFileSuite suite{.executable = "hardware_e2e",
                            .shard = std::nullopt,
                            .hostname = "lab-7",
                            .timestamp = "2026-12-16T06:15:00Z",
                            .time = 1234567us};

// Ends in a space after the id, so that an expected string can go on directly with the counts.
const std::string suite_prefix =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    "\n"
    R"(<testsuites><testsuite name="hardware_e2e" package="hardware_e2e" id="0" )";

ReportFileTest finished(qor::TestMeta meta, Outcome outcome, std::string output = {},
                        std::optional<std::string> panic_message = std::nullopt) {
    // The fixed 1500ms shows up as time="1.5" in the testcase and as "ran for 1.5s" in the time
    // limit message.
    return ReportFileTest{.meta = std::move(meta),
                          .outcome = std::move(outcome),
                          .time = 1500ms,
                          .output = std::move(output),
                          .panic_message = std::move(panic_message)};
}

// The text between the suite element and its end tag.
std::string testcases_of(const std::string& document) {
    const std::size_t start = document.find("<testcase");
    // Searches from the back, because captured output could itself contain the end tag as text.
    const std::size_t end = document.rfind("</testsuite>");
    if (start == std::string::npos || end == std::string::npos)
        return {};
    return document.substr(start, end - start);
}

void expect_valid(const std::string& document) {
    if (::access(xmllint, X_OK) != 0)
        GTEST_SKIP() << "xmllint is not installed";
    qor_test::TempDir temp;
    const std::string path = temp.file("report.xml");
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // out and closed before xmllint opens it.
    std::ofstream(path) << document;
    for (const char* schema : {"junit-10.xsd", "jenkins-junit-4.xsd"}) {
        const auto checked = qor_test::run_process(
            xmllint, {"--noout", "--schema",
                      std::string(test_paths::fixtures_dir) + "/report/" + schema, path});
        EXPECT_EQ(checked.exit_code, 0) << schema << ": " << checked.err << document;
    }
}

// Output of a passing test is included only on request, while a failure carries its output
// regardless. The message attribute holds just the first line of the reason, so the panic with two
// lines gives "bad &lt;tile&gt;". A message in the outcome takes precedence over the panic
// message, sets the type to "expectation" and is added in full after the output as a note. A
// failure without any text becomes an empty element.
TEST(ReportFileDocument, EveryOutcomeHasATestcaseThatSaysWhatHappened) {
    const std::string opener = R"(<testcase classname="integration" name="t" time="1.5")";
    const struct {
        const char* what;
        ReportFileTest test;
        bool show_output;
        std::string after_opener;
    } cases[] = {
        {"pass", finished(test_meta("t"), Outcome::ok(), "printed\n"), false, "/>"},
        {"pass, output shown", finished(test_meta("t"), Outcome::ok(), "a\nb\n"), true,
         "><system-out><![CDATA[a\nb\n]]></system-out></testcase>"},
        {"ignored with a reason", finished(ignored_meta("t", "needs the card"), Outcome::ignored()),
         false, R"(><skipped>needs the card</skipped></testcase>)"},
        {"ignored without one", finished(ignored_meta("t", std::nullopt), Outcome::ignored()),
         false, R"(><skipped>ignored</skipped></testcase>)"},
        {"panic",
         finished(test_meta("t"), Outcome::failed(),
                  "\nthread 't' panicked at a.cpp:1:2:\nbad <tile>\nsecond line\n",
                  "bad <tile>\nsecond line"),
         false,
         R"(><failure message="bad &lt;tile&gt;" type="panic"><![CDATA[)"
         "\nthread 't' panicked at a.cpp:1:2:\nbad <tile>\nsecond line\n"
         "]]></failure></testcase>"},
        {"panic with nothing captured",
         finished(test_meta("t"), Outcome::failed(), "", "went \"wrong\""), false,
         R"(><failure message="went &quot;wrong&quot;" type="panic"/></testcase>)"},
        {"unmet expectation",
         finished(test_meta("t"),
                  Outcome::failed_with_message("panic did not contain expected "
                                               "string\n      panic message: x"),
                  "out\n", "x"),
         false,
         R"(><failure message="panic did not contain expected string" type="expectation">)"
         "<![CDATA[out\nnote: panic did not contain expected string\n      panic message: x]]>"
         "</failure></testcase>"},
        {"time limit", finished(test_meta("t"), Outcome::time_limit_exceeded()), true,
         R"(><failure message="ran for 1.5s, past its critical time limit" type="time limit"/>)"
         "</testcase>"},
    };
    for (const auto& c : cases) {
        // One test per document, so the text between the suite tags is exactly the opener and the
        // rest of that case.
        const std::vector<ReportFileTest> tests = {c.test};
        const std::string document = qor::report_file_document(suite, tests, c.show_output);
        EXPECT_EQ(testcases_of(document), opener + c.after_opener) << c.what;
        expect_valid(document);
    }
}

TEST(ReportFileDocument, SuiteIsNamedAfterTheExecutableAndShardAndCountsItsTestcases) {
    // One test of each outcome: the panic and the exceeded time limit both count as failures,
    // which makes two, the ignored test counts as skipped, and errors stay at zero.
    const std::vector<ReportFileTest> tests = {
        finished(test_meta("a"), Outcome::ok()),
        finished(ignored_meta("b", "card"), Outcome::ignored()),
        finished(test_meta("c"), Outcome::failed(), "", "boom"),
        finished(test_meta("d"), Outcome::time_limit_exceeded()),
    };
    std::string whole = qor::report_file_document(suite, tests, false);
    EXPECT_EQ(whole.substr(0, whole.find("<testcase")),
              suite_prefix + R"(tests="4" failures="2" errors="0" skipped="1" time="1.235" )"
                             R"(timestamp="2026-12-16T06:15:00Z" hostname="lab-7">)");
    EXPECT_TRUE(whole.ends_with("</testsuite></testsuites>\n")) << whole;
    expect_valid(whole);

    ReportFileSuite sharded = suite;
    // The shard index goes into the suite name and also becomes the id, so the suites of different
    // shards can be told apart. The package remains the bare executable name.
    sharded.shard = qor::Shard{.index = 2, .total = 3};
    sharded.hostname = "a\"b";
    // A shard without any tests still yields a complete document, with zero counts and a separate
    // end tag.
    const std::string shard = qor::report_file_document(sharded, {}, false);
    EXPECT_EQ(shard,
              R"(<?xml version="1.0" encoding="UTF-8"?>)"
              "\n"
              R"(<testsuites><testsuite name="hardware_e2e shard 2 of 3" package="hardware_e2e" )"
              R"(id="2" tests="0" failures="0" errors="0" skipped="0" time="1.235" )"
              R"(timestamp="2026-12-16T06:15:00Z" hostname="a&quot;b"></testsuite></testsuites>)"
              "\n");
    expect_valid(shard);
}

TEST(ReportFileDocument, UnitTestsWithoutAPathAreFiledUnderTheExecutable) {
    const struct {
        qor::TestMeta meta;
        std::pair<std::string, std::string> expected;
    } cases[] = {
        {test_meta("plain", qor::TestKind::unit), {"hardware_e2e", "plain"}},
        {test_meta("card::dma::copies", qor::TestKind::unit), {"card::dma", "copies"}},
        {test_meta("host_copies"), {"integration", "host_copies"}},
        {test_meta("src/lib.cpp - widget (line 3)", qor::TestKind::doc),
         {"src/lib.cpp", "widget (line 3)"}},
        {test_meta("odd", qor::TestKind::other), {"unknown", "odd"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qor::report_file_class_name(c.meta, "hardware_e2e"), c.expected) << c.meta.name;
    }
}

TEST(ReportFileDocument, OutputStaysOneCdataSectionSplitOnlyAtItsEndMarker) {
    // Line ends and "<?" stay inside the section here, where to_cdata would break it. Only "]]>"
    // forces a cut, after its two brackets. The bytes ff and 01 are each replaced with U+FFFD, the
    // first as invalid UTF-8 and the second as a control character XML does not allow.
    const std::string output = "line one\r\n  indented <?pi?> & <tag>\n]]> end \xff\x01\n\n";
    // The same output goes to a failing and a passing test, because it is written into a failure
    // element for one and a system-out element for the other.
    const std::vector<ReportFileTest> tests = {
        finished(test_meta("odd<name>&\"q\"", qor::TestKind::unit), Outcome::failed(), output,
                 "boom"),
        finished(test_meta("fine"), Outcome::ok(), output),
    };
    const std::string document = qor::report_file_document(suite, tests, true);
    const std::string section =
        "<![CDATA[line one\r\n  indented <?pi?> & <tag>\n]]]]><![CDATA[> end "
        "\xef\xbf\xbd\xef\xbf\xbd\n\n]]>";
    EXPECT_NE(document.find(R"(type="panic">)" + section + "</failure>"), std::string::npos)
        << document;
    EXPECT_NE(document.find("<system-out>" + section + "</system-out>"), std::string::npos)
        << document;
    // The name has no "::", so the class is the executable, and its markup and quotes must be
    // escaped in the attribute.
    EXPECT_NE(document.find(R"(classname="hardware_e2e" name="odd&lt;name&gt;&amp;&quot;q&quot;")"),
              std::string::npos)
        << document;
    expect_valid(document);
}

}  // namespace
