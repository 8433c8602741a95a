// The example project in examples/tile_checks, built the way another project
// would use the harness: install it into a prefix, find it from there, and let
// CTest discover and run each test.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::ProcessOptions;
using qor_test::ProcessResult;
using qor_test::run_process;

// Joins the exit code and both streams, so a failed assertion tells why a child command stopped.
// The output is put in as it is: a stdout without a final newline runs straight into the stderr
// heading.
std::string shown(const ProcessResult& result) {
    return "exit " + std::to_string(result.exit_code) + "\n--- stdout\n" + result.out +
           "--- stderr\n" + result.err;
}

// Takes the names out of a `ctest -N` listing. CTest pads its numbers, so ` +#` accepts `Test
// #1:` as well as `Test #10:`, and `\S+` ends the name at the first blank, leaving out anything
// CTest writes after it.
std::vector<std::string> ctest_names(const std::string& listing) {
    std::vector<std::string> names;
    const std::regex test_line("Test +#[0-9]+: (\\S+)");
    // The iterator keeps pointing into the listing and at the regex, so both have to be named
    // objects that outlive the loop. A default-constructed iterator is the end.
    for (auto match = std::sregex_iterator(listing.begin(), listing.end(), test_line);
         match != std::sregex_iterator(); ++match) {
        names.push_back((*match)[1]);
    }
    // Sorting frees the comparison from the order of registration. The order is by character, so
    // `corners_...` comes before `counts_...`, and the expected list has to be written that way.
    std::sort(names.begin(), names.end());
    return names;
}

// One long test, since each step needs what the step before left on disk: install, configure,
// build, list, run. The steps up to the listing use ASSERT, because a later one could only fail
// with a misleading message; the runs after them use EXPECT and report independently.
TEST(ExampleProject, BuildsAgainstTheInstalledHarnessAndRunsEachTestThroughCTest) {
    const qor_test::TempDir dir;
    const std::string prefix = dir.file("prefix");
    const std::string build = dir.file("build");
    // CTest looks for its test files in the current directory. The build directory is named here
    // before it exists; the configure step creates it before the first run that uses these
    // options.
    const ProcessOptions in_build{.environment = {}, .working_directory = build};

    // `cmake --install` copies what is already built and builds nothing itself, so the harness
    // must be built before this test runs. The component limits the copy to the harness.
    const auto installed = run_process(
        test_paths::cmake_command,
        {"--install", test_paths::binary_dir, "--prefix", prefix, "--component", "qor_harness"});
    ASSERT_EQ(installed.exit_code, 0) << shown(installed);

    const auto configured =
        run_process(test_paths::cmake_command,
                    {"-S", std::string(test_paths::source_dir) + "/examples/tile_checks", "-B",
                     build, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix,
                     // The installed harness carries this build's instrumentation
                     // (sanitizers), which the project must link against too.
                     "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Wconversion -Werror " +
                         std::string(test_paths::build_cxx_flags),
                     "-DCMAKE_EXE_LINKER_FLAGS=" + std::string(test_paths::build_linker_flags)});
    ASSERT_EQ(configured.exit_code, 0) << shown(configured);
    // Any warning in the project's own compilation ends the test here, because the flags above
    // turn warnings into errors.
    const auto built = run_process(test_paths::cmake_command, {"--build", build});
    ASSERT_EQ(built.exit_code, 0) << shown(built);

    // `-N` lists the tests without running them.
    const auto listed = run_process(test_paths::ctest_command, {"-N"}, in_build);
    ASSERT_EQ(listed.exit_code, 0) << shown(listed);
    // Compares the whole list, ten names, so a test added to or renamed in the example has to be
    // changed here too. The four value rows count as four tests, and the disabled test is listed
    // like the others.
    EXPECT_EQ(
        ctest_names(listed.out),
        (std::vector<std::string>{
            "exchange::exchange_reaches_every_tile", "exchange::grid_fills_its_share_of_the_card",
            "exchange::last_tile_sits_in_the_last_row",
            "grid::corners_sit_where_expected/bottom_left",
            "grid::corners_sit_where_expected/bottom_right",
            "grid::corners_sit_where_expected/top_left",
            "grid::corners_sit_where_expected/top_right", "grid::counts_every_tile",
            "grid::positions_round_trip", "grid::tile_outside_the_grid_is_refused"}))
        << listed.out;

    const auto all = run_process(test_paths::ctest_command, {"--output-on-failure"}, in_build);
    EXPECT_EQ(all.exit_code, 0) << shown(all);
    // Ten tests are listed, but CTest leaves the disabled one out of its total, hence 9.
    EXPECT_NE(all.out.find("100% tests passed, 0 tests failed out of 9"), std::string::npos)
        << all.out;
    // CTest fills the line with dots up to a column that depends on the name lengths, so the
    // pattern accepts any number of them.
    EXPECT_TRUE(std::regex_search(
        all.out,
        std::regex("exchange::exchange_reaches_every_tile \\.+\\*+Not Run \\(Disabled\\)")))
        << all.out;

    // `-R` searches within names, so the anchors are needed to pick exactly one test. `-V` passes
    // on the harness's own output, which the checks below read.
    const auto one = run_process(test_paths::ctest_command,
                                 {"-V", "-R", "^grid::positions_round_trip$"}, in_build);
    EXPECT_EQ(one.exit_code, 0) << shown(one);
    EXPECT_NE(one.out.find("test grid::positions_round_trip ... ok"), std::string::npos) << one.out;
    // CTest starts the program for one test, while the program knows all ten, the disabled one
    // included: 1 passed and 9 filtered out.
    EXPECT_NE(one.out.find("1 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out"),
              std::string::npos)
        << one.out;

    // One row of the value table: a CTest test of its own, with the fixture around it.
    const auto row =
        run_process(test_paths::ctest_command,
                    {"-V", "-R", "^grid::corners_sit_where_expected/top_right$"}, in_build);
    EXPECT_EQ(row.exit_code, 0) << shown(row);
    EXPECT_NE(row.out.find("test grid::corners_sit_where_expected/top_right ... ok"),
              std::string::npos)
        << row.out;

    // A fixture test's span is its name's, after the fixture.
    const auto paths = run_process(build + "/tile_checks",
                                   {"--list", "--format", "json", "-Z", "unstable-options",
                                    "--exact", "grid::counts_every_tile"},
                                   {.environment = {{"QOR_TEST_UNSTABLE", "1"}}});
    EXPECT_EQ(paths.exit_code, 0) << shown(paths);
    // The span is half open: columns 28 to 45 cover the 17 characters of `counts_every_tile`. Line
    // and column are fixed numbers, so moving that test in the example's source means changing
    // them here.
    EXPECT_NE(
        paths.out.find("\"name\": \"grid::counts_every_tile\", \"ignore\": false, "
                       "\"ignore_message\": \"\", \"source_path\": \"tests/tile_grid_test.cpp\", "
                       "\"start_line\": 16, \"start_col\": 28, \"end_line\": 16, \"end_col\": 45"),
        std::string::npos)
        << paths.out;

    // A test in a namespace: its CTest name, filter and JUnit class carry the
    // namespace; its span is the short name's.
    const auto scoped =
        run_process(test_paths::ctest_command,
                    {"-V", "-R", "^exchange::last_tile_sits_in_the_last_row$"}, in_build);
    EXPECT_EQ(scoped.exit_code, 0) << shown(scoped);
    EXPECT_NE(scoped.out.find("test exchange::last_tile_sits_in_the_last_row ... ok"),
              std::string::npos)
        << scoped.out;
    const auto scoped_listing = run_process(build + "/tile_checks",
                                            {"--list", "--format", "json", "-Z", "unstable-options",
                                             "--exact", "exchange::last_tile_sits_in_the_last_row"},
                                            {.environment = {{"QOR_TEST_UNSTABLE", "1"}}});
    // Columns 10 to 40 are the 30 characters of `last_tile_sits_in_the_last_row`; the `exchange::`
    // in the reported name adds nothing to the span.
    EXPECT_NE(scoped_listing.out.find("\"name\": \"exchange::last_tile_sits_in_the_last_row\", "
                                      "\"ignore\": false, \"ignore_message\": \"\", "
                                      "\"source_path\": \"tests/exchange_plan_test.cpp\", "
                                      "\"start_line\": 8, \"start_col\": 10, \"end_line\": 8, "
                                      "\"end_col\": 40"),
              std::string::npos)
        << shown(scoped_listing);
    const auto junit = run_process(build + "/tile_checks",
                                   {"--format", "junit", "-Z", "unstable-options", "--exact",
                                    "exchange::last_tile_sits_in_the_last_row"},
                                   {.environment = {{"QOR_TEST_UNSTABLE", "1"}}});
    // The name is split at the `::`: the namespace becomes the class name and the rest the test
    // name.
    EXPECT_NE(junit.out.find("classname=\"exchange\" name=\"last_tile_sits_in_the_last_row\""),
              std::string::npos)
        << shown(junit);
}

}  // namespace
