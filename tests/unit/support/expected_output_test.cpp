// The tests' normaliser of expected output against the golden files' own
// (tests/golden/normalise.sed), and its extra options.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

// Every kind of text the golden substitutions meet, and near misses they must leave alone.
const std::string varying_text =
    "\nthread 'panic_worker' (12345) panicked at tests/fixture_suite/panic_reports.cpp:31:5:\n"
    "{ \"type\": \"test\", \"stdout\": \"\\nthread '<unnamed>' (77) panicked at x.cpp:1:2:\" }\n"
    "<system-out>thread 'main' (9) failed a check at a.cpp:3:4:</system-out>\n"
    "test result: ok. 1 passed; finished in 0.02s\n"
    "finished in 12.345s and finished in 3s\n"
    "{ \"exec_time\": 0.0123 } { \"exec_time\": 1.5e-05 }\n"
    "thread (123) and 'quoted' (456) and thread 'x'(7)\n"
    "qor-host-e2e: exchanged 2048 bytes\n";

// The expected text is whatever sed prints for the sample, so a rule changed in the script or in
// normalised() alone fails here wherever the sample meets that rule.
TEST(Normalised, MakesTheSameSubstitutionsAsTheGoldenFiles) {
    qor_test::TempDir temp;
    const std::string sample = temp.file("sample.txt");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before sed opens it.
    std::ofstream(sample, std::ios::binary) << varying_text;
    const qor_test::ProcessResult sed = qor_test::run_process(
        "/usr/bin/sed",
        {"-f", std::string(test_paths::source_dir) + "/tests/golden/normalise.sed", sample});
    // A failed sed run leaves no usable output to compare with, so the test stops here and shows
    // what sed wrote to its error stream.
    ASSERT_EQ(sed.exit_code, 0) << sed.err;
    EXPECT_EQ(qor_test::normalised(varying_text), sed.out);
    // Without this, a script that replaces nothing would agree with a normalised() that does
    // nothing, and the comparison above would pass.
    EXPECT_NE(sed.out, varying_text);
}

struct ExtraCase {
    const char* label;
    qor_test::ExtraNormalisation extra;
    std::string expected;
};

// The same text goes through four option values. The thread number becomes <tid> even with none
// set, and "keep 1:2:3" must survive each time because it is no report's place.
TEST(Normalised, ExtraOptionsHideOnlyWhatTheyName) {
    const std::string text =
        "thread 'main' (1) panicked at tests/a.cpp:12:5:\nboom\nqor-host-e2e: ran\nkeep 1:2:3\n";
    // For the place 12:5, hide_columns gives 12:<col> and hide_places gives <line>:<col>.
    // hide_runner_lines leaves the place as it is and replaces the whole qor-host-e2e line with
    // <runner>.
    const ExtraCase cases[] = {
        {"none",
         {},
         "thread 'main' (<tid>) panicked at tests/a.cpp:12:5:\nboom\nqor-host-e2e: ran\n"
         "keep 1:2:3\n"},
        {"columns", qor_test::hide_columns,
         "thread 'main' (<tid>) panicked at tests/a.cpp:12:<col>:\nboom\nqor-host-e2e: ran\n"
         "keep 1:2:3\n"},
        {"places", qor_test::hide_places,
         "thread 'main' (<tid>) panicked at tests/a.cpp:<line>:<col>:\nboom\nqor-host-e2e: ran\n"
         "keep 1:2:3\n"},
        {"runner lines", qor_test::hide_runner_lines,
         "thread 'main' (<tid>) panicked at tests/a.cpp:12:5:\nboom\n<runner>\nkeep 1:2:3\n"},
    };
    for (const ExtraCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(qor_test::normalised(text, c.extra), c.expected);
    }
}

// Other expectations can be built with panic_report() only if it yields exactly what normalising a
// real report yields, including the leading blank line and the final newline.
TEST(PanicReport, IsTheTextANormalisedReportHas) {
    EXPECT_EQ(qor_test::normalised("\nthread 'w' (42) panicked at f.cpp:7:9:\nlost tile\n",
                                   qor_test::hide_places),
              qor_test::panic_report("w", qor_test::some_place_in("f.cpp"), "lost tile"));
    // The place is passed in already normalised and is copied as given, so 7:<col> keeps its line
    // number.
    EXPECT_EQ(qor_test::check_failure_report("w", "f.cpp:7:<col>", "check failed"),
              "\nthread 'w' (<tid>) failed a check at f.cpp:7:<col>:\ncheck failed\n");
}

}  // namespace
