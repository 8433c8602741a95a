// Fixture tests, tests over values and over types, and the object tests
// share, in real runs of a suite that defines them: what runs around each
// body, what each instance is named, and that instances are selected,
// listed, shuffled and sharded like any other test.
#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::ProcessResult;
using Environment = std::map<std::string, std::optional<std::string>>;

// Every variable the engine protocol reads, unset: the tests here shard by setting two of them.
Environment without_engine(Environment extra = {}) {
    // An entry without a value stands for an unset variable. The outer test may itself run under a
    // runner that sets these, and an inherited shard index would make the suite skip tests, while
    // an inherited XML path would point it at the outer test's report.
    Environment environment = {
        {"TEST_TOTAL_SHARDS", std::nullopt},      {"TEST_SHARD_INDEX", std::nullopt},
        {"TEST_SHARD_STATUS_FILE", std::nullopt}, {"XML_OUTPUT_FILE", std::nullopt},
        {"TESTBRIDGE_TEST_ONLY", std::nullopt},   {"QOR_TEST_UNSTABLE", "1"}};
    // Assignment by name lets the caller's entries win over the defaults: {"TEST_TOTAL_SHARDS",
    // "3"} replaces the unset entry above, and names not listed there are added.
    for (auto& [name, value] : extra)
        environment[name] = std::move(value);
    return environment;
}

ProcessResult run_suite(std::vector<std::string> arguments, Environment extra = {}) {
    qor_test::ProcessOptions options;
    options.environment = without_engine(std::move(extra));
    return qor_test::run_in_clean_environment(test_paths::definition_forms_suite, arguments,
                                              std::move(options));
}

// The tests a pretty run reports, with their results ("ok", "FAILED", "ignored, REASON").
std::map<std::string, std::string> results(const std::string& out) {
    std::map<std::string, std::string> found;
    // The lazy first group leaves " - should panic" out of the name; a greedy one would swallow
    // it, as the suffix is optional. So "test a::b - should panic ... ok" gives "a::b" with "ok".
    // An ignored test keeps the rest of its line, reason included. With multiline, ^ and $ match
    // at each line instead of only at the ends of the text.
    const std::regex line("^test (.+?)(?: - should panic)? \\.\\.\\. (ok|FAILED|ignored[^\n]*)$",
                          std::regex::multiline);
    // The iterator refers to both the text and the regex, so both must outlive the loop; the map
    // stores copies. A name reported twice keeps its last result, and the map's order says nothing
    // about the order of the run.
    for (std::sregex_iterator match(out.begin(), out.end(), line), end; match != end; ++match)
        found[(*match)[1]] = (*match)[2];
    return found;
}

std::set<std::string> names_of(const std::map<std::string, std::string>& run) {
    std::set<std::string> names;
    for (const auto& [name, result] : run)
        names.insert(name);
    return names;
}

// The output a pretty run shows for a failed (or --show-output) test.
std::string output_of(const std::string& out, const std::string& test) {
    const std::string header = "---- " + test + " stdout ----\n";
    const std::size_t start = out.find(header);
    // A visible placeholder, unlike an empty string, tells a test without a section from one that
    // printed nothing, and it names the test in a failed comparison.
    if (start == std::string::npos)
        return "<no output shown for " + test + ">";
    const std::size_t from = start + header.size();
    // The section ends at whichever marker comes first: the next test's header or the heading of a
    // list. A marker that is not found yields npos, the largest size_t, so min keeps the earlier
    // end, and the last section runs to the end of the text.
    std::size_t end = out.size();
    for (const char* next : {"\n---- ", "\nsuccesses:\n", "\nfailures:\n"})
        end = std::min(end, out.find(next, from));
    std::string output = out.substr(from, end - from);
    // Trailing newlines are dropped so that callers can compare whole outputs or use ends_with
    // without counting the blank lines around a section.
    while (output.ends_with('\n'))
        output.pop_back();
    return output;
}

// The last parts of a name come from the values: an index from 0, a label, a flag, or a type with
// spaces turned into underscores. Combined lists give one part each, so 2 x 2 x 1 values of
// tables::combined make four names. Tests in the suite that are missing here do not fail the check
// that reads this set.
const std::set<std::string> instance_names = {
    "tables::both_flags/false",
    "tables::both_flags/true",
    "tables::combined/0/false/0",
    "tables::combined/0/true/0",
    "tables::combined/1/false/0",
    "tables::combined/1/true/0",
    "tables::container_values/0",
    "tables::container_values/1",
    "tables::container_values/2",
    "tables::container_values/3",
    "tables::converted_values/0",
    "tables::converted_values/1",
    "tables::counted_words/empty",
    "tables::counted_words/one",
    "tables::counted_words/two",
    "tables::fails_for_one_value/0",
    "tables::fails_for_one_value/1",
    "tables::fails_for_one_value/2",
    "tables::fixture_gets_the_value/0",
    "tables::fixture_gets_the_value/1",
    "tables::given_values/0",
    "tables::given_values/1",
    "tables::given_values/2",
    "tables::labelled_by_value/tile1",
    "tables::labelled_by_value/tile2",
    "tables::labelled_by_value/tile3",
    "tables::stepped_range/0",
    "tables::stepped_range/1",
    "typed::default_equals_copy/double",
    "typed::default_equals_copy/int",
    "typed::default_equals_copy/tile_id",
    "typed::default_equals_copy/unsigned_int",
    "typed::one_type_list/char",
};

TEST(DefinitionForms, EveryValueAndTypeIsATestOfItsOwnThatPasses) {
    const ProcessResult result = run_suite({"--test-threads", "4"});
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    const auto run = results(result.out);
    for (const std::string& name : instance_names) {
        // This has to be an ASSERT: at() below throws for a missing name, which would hide the
        // run's output that explains the failure.
        ASSERT_TRUE(run.contains(name)) << name << "\n" << result.out;
        // All three instances are ignored, including the two whose values pass, because the mark
        // belongs to the definition and not to a single value.
        EXPECT_EQ(run.at(name), name.starts_with("tables::fails_for_one_value/")
                                    ? "ignored, fails on purpose for the value 2"
                                    : "ok")
            << name;
    }
    // The fixture template's instances are named by the compiler's spelling of each type.
    EXPECT_EQ(std::count_if(run.begin(), run.end(),
                            [](const auto& test) {
                                return test.first.starts_with("typed::fixture_per_type/") &&
                                       test.second == "ok";
                            }),
              2)
        << result.out;
    EXPECT_TRUE(run.contains("typed::fixture_per_type/std::vector<int>")) << result.out;
}

TEST(DefinitionForms, ListingNamesEachInstanceWithItsDefinitionsPlace) {
    const ProcessResult result =
        run_suite({"--list", "--format", "json", "-Z", "unstable-options"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    for (const std::string name : {"tables::counted_words/two", "typed::default_equals_copy/int"})
        EXPECT_NE(result.out.find("\"name\": \"" + name + "\""), std::string::npos) << result.out;
    // Without --exact the name of the definition matches as part of each instance's name, so the
    // three labels are listed and the closing line counts them.
    const ProcessResult plain = run_suite({"--list", "tables::counted_words"});
    EXPECT_EQ(plain.out,
              "tables::counted_words/empty: test\ntables::counted_words/one: test\n"
              "tables::counted_words/two: test\n\n3 tests, 0 benchmarks\n");
}

TEST(DefinitionForms, FiltersSelectInstancesByNameAndLabel) {
    struct Case {
        std::vector<std::string> arguments;
        std::set<std::string> selected;
    };
    // The definition's bare name with --exact selects nothing, because only its instances are
    // tests, and a run of no tests still exits with 0. The --ignored case picks instance 0, whose
    // value passes, so that the same exit code holds for the whole table.
    const std::vector<Case> cases = {
        {{"--exact", "tables::counted_words/one"}, {"tables::counted_words/one"}},
        {{"tables::combined/1/"}, {"tables::combined/1/false/0", "tables::combined/1/true/0"}},
        {{"--exact", "tables::both_flags/true", "typed::default_equals_copy/tile_id"},
         {"tables::both_flags/true", "typed::default_equals_copy/tile_id"}},
        {{"--exact", "tables::counted_words"}, {}},
        {{"--ignored", "--exact", "tables::fails_for_one_value/0"},
         {"tables::fails_for_one_value/0"}},
    };
    for (const Case& c : cases) {
        const ProcessResult result = run_suite(c.arguments);
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        EXPECT_EQ(names_of(results(result.out)), c.selected) << result.out;
    }
}

TEST(DefinitionForms, AFailingValueFailsItsOwnTestAlone) {
    const ProcessResult result = run_suite({"--ignored", "tables::fails_for_one_value/"});
    EXPECT_EQ(result.exit_code, 101);
    const auto run = results(result.out);
    // Instance 1 is the one holding the value 2: the number in the name is the position in the
    // list, not the value. Comparing the whole map also shows that the filter let no other test
    // in.
    EXPECT_EQ(run, (std::map<std::string, std::string>{{"tables::fails_for_one_value/0", "ok"},
                                                       {"tables::fails_for_one_value/1", "FAILED"},
                                                       {"tables::fails_for_one_value/2", "ok"}}))
        << result.out;
    EXPECT_NE(output_of(result.out, "tables::fails_for_one_value/1").find("the value 2 fails"),
              std::string::npos)
        << result.out;
}

TEST(DefinitionForms, ShardsTogetherRunEveryInstanceOnce) {
    // A multiset keeps repeats. If two shards ran the same instance, the set built from it would
    // still equal the whole run, but its size would be one too large.
    std::multiset<std::string> across_shards;
    for (const std::string index : {"0", "1", "2"}) {
        const ProcessResult result =
            run_suite({"tables::"}, {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", index}});
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        const auto run = results(result.out);
        // Guards against a suite that ignores the shard variables. There are 28 names under
        // tables:: in instance_names, so an unsharded run reports at least that many, while a
        // third of them is about 9 or 10.
        EXPECT_LT(run.size(), 20u) << "shard " << index << " ran too many:\n" << result.out;
        for (const auto& [name, outcome] : run)
            across_shards.insert(name);
    }
    // The reference run sets no shard variables, so it covers every instance the filter matches.
    const auto whole = names_of(results(run_suite({"tables::"}).out));
    EXPECT_EQ(std::set<std::string>(across_shards.begin(), across_shards.end()), whole);
    EXPECT_EQ(across_shards.size(), whole.size());
}

// The order of the tests a run started, as a pretty run on one thread reports them.
std::vector<std::string> run_order(const std::string& out) {
    std::vector<std::string> order;
    // The pattern stops before the result, so a test counts from the moment its name is printed. A
    // line with " - should panic" does not match, because the dots must directly follow the name.
    const std::regex line("^test (\\S+) \\.\\.\\. ", std::regex::multiline);
    for (std::sregex_iterator match(out.begin(), out.end(), line), end; match != end; ++match)
        order.push_back((*match)[1]);
    return order;
}

TEST(DefinitionForms, ShuffledRunsOrderInstancesBySeed) {
    const auto shuffled = [](const std::string& seed) {
        // One thread makes the order of the printed lines the order in which tests start; with
        // more, scheduling would blur the effect of the seed.
        const ProcessResult result = run_suite(
            {"-Z", "unstable-options", "--shuffle-seed", seed, "--test-threads", "1", "tables::"});
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        return run_order(result.out);
    };
    const std::vector<std::string> once = shuffled("7");
    // The same seed must repeat the order exactly, and another seed must change it. The comparison
    // with the sorted names below rules out a seed that is accepted but has no effect.
    EXPECT_EQ(once, shuffled("7"));
    EXPECT_NE(once, shuffled("8"));
    std::vector<std::string> sorted = once;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NE(once, sorted);
    EXPECT_EQ(std::set<std::string>(once.begin(), once.end()),
              names_of(results(run_suite({"tables::"}).out)));
}

TEST(Fixtures, TearDownRunsAfterEachBodyAndEachTestGetsAFreshObject) {
    const ProcessResult result = run_suite({"--show-output", "--test-threads", "1", "fixtures::"});
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    // The use count is what shows a fresh object: if both tests shared one fixture, the second
    // would report 2 uses.
    EXPECT_EQ(output_of(result.out, "fixtures::body_reaches_the_fixtures_members"),
              "set-up\ntear-down after 1 use(s)");
    EXPECT_EQ(output_of(result.out, "fixtures::each_test_gets_a_fresh_fixture"),
              "set-up\ntear-down after 1 use(s)");
    // The body panicked, yet the tear-down ran; the test expects that panic.
    const std::string failed_body =
        output_of(result.out, "fixtures::tear_down_runs_after_a_failed_body");
    // This output also holds the panic's report, with a thread id and a position that vary, so
    // only the message and the closing tear-down line are checked.
    EXPECT_NE(failed_body.find("the body failed"), std::string::npos) << failed_body;
    EXPECT_TRUE(failed_body.ends_with("tear-down after 1 use(s)")) << failed_body;
}

TEST(Fixtures, ASetUpPanicFailsTheTestWithoutRunningTheBody) {
    const ProcessResult result =
        run_suite({"--ignored", "--exact", "fixtures::set_up_panic_fails_the_test"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(results(result.out).at("fixtures::set_up_panic_fails_the_test"), "FAILED");
    const std::string output = output_of(result.out, "fixtures::set_up_panic_fails_the_test");
    // This check also proves that the section was found. Without it, the search for "the body ran"
    // would succeed on output_of's placeholder.
    EXPECT_NE(output.find("the set-up failed"), std::string::npos) << output;
    EXPECT_EQ(output.find("the body ran"), std::string::npos) << output;
}

TEST(Fixtures, ATearDownPanicAfterAFailedBodyIsReportedAndFailsEvenAnExpectedPanic) {
    const ProcessResult result =
        run_suite({"--ignored", "--test-threads", "1", "fixtures::body_and_tear_down_panic",
                   "fixtures::expected_panic_then_tear_down_panic"});
    EXPECT_EQ(result.exit_code, 101);
    // The second test expects a panic and its body delivers one, yet it must fail, because the
    // tear-down's own panic is not covered by that expectation.
    EXPECT_EQ(results(result.out),
              (std::map<std::string, std::string>{
                  {"fixtures::body_and_tear_down_panic", "FAILED"},
                  {"fixtures::expected_panic_then_tear_down_panic", "FAILED"}}))
        << result.out;
    for (const std::string test :
         {"fixtures::body_and_tear_down_panic", "fixtures::expected_panic_then_tear_down_panic"}) {
        const std::string output = output_of(result.out, test);
        const std::size_t body = output.find("the body failed");
        const std::size_t tear_down = output.find("the tear-down failed");
        // The three searches cannot hit the same text: this sentence contains "tear-down failed"
        // but neither "the tear-down failed" nor "the body failed".
        const std::size_t recorded =
            output.find("the fixture's tear-down failed after the body had failed");
        // Presence comes before order, since npos is larger than any position: a missing last
        // message would otherwise pass the order checks below.
        ASSERT_NE(body, std::string::npos) << output;
        ASSERT_NE(tear_down, std::string::npos) << output;
        ASSERT_NE(recorded, std::string::npos) << output;
        EXPECT_LT(body, tear_down) << output;
        EXPECT_LT(tear_down, recorded) << output;
    }
}

TEST(Fixtures, ATearDownPanicFailsATestWhoseBodyPassed) {
    const ProcessResult result =
        run_suite({"--ignored", "--exact", "fixtures::tear_down_panic_fails_a_passing_body"});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(results(result.out).at("fixtures::tear_down_panic_fails_a_passing_body"), "FAILED");
    const std::string output =
        output_of(result.out, "fixtures::tear_down_panic_fails_a_passing_body");
    const std::size_t body = output.find("the body passed");
    const std::size_t tear_down = output.find("the tear-down failed");
    ASSERT_NE(body, std::string::npos) << output;
    ASSERT_NE(tear_down, std::string::npos) << output;
    EXPECT_LT(body, tear_down) << output;
}

TEST(Fixtures, ASharedObjectIsBuiltOnceUnderParallelTestsAndDestroyedAfterTheRun) {
    // The same tests run twice, first with the isolation variable unset and then with "process";
    // only the place of the destruction line differs between the two.
    for (const std::optional<std::string>& isolation :
         {std::optional<std::string>{}, std::optional<std::string>{"process"}}) {
        const ProcessResult result = run_suite({"--test-threads", "8", "shared_state::"},
                                               {{"QOR_TEST_ISOLATION", isolation}});
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        EXPECT_EQ(results(result.out).size(), 16u) << result.out;
        // One line carries both claims: eight threads asking at once led to a single build, and
        // all 16 tests had used the object before it was destroyed.
        const std::string destroyed = "shared counter built 1 time(s), destroyed after 16 use(s)\n";
        if (isolation) {
            // The child that ran the tests destroys it while the parent is
            // still writing the report, so the line stands anywhere in it.
            EXPECT_NE(result.out.find(destroyed), std::string::npos) << result.out;
        } else {
            // Without isolation the line must be the very last output. The "s" and the blank line
            // before it are the end of the run's summary, so the destruction comes after the whole
            // report.
            EXPECT_TRUE(result.out.ends_with("s\n\n" + destroyed)) << result.out;
        }
    }
}

TEST(Fixtures, NoSharedObjectIsBuiltWhenNoTestAsksForIt) {
    // The chosen test does not use the shared object. Its destruction would print a line naming
    // the counter, so silence means it was never built.
    const ProcessResult result = run_suite({"--exact", "tables::given_values/0"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out.find("shared counter"), std::string::npos) << result.out;
}

TEST(BadDefinitions, StopTheProgramBeforeAnyTestRunsAndSayWhy) {
    const ProcessResult result =
        qor_test::run_in_clean_environment(test_paths::bad_definitions_suite, {});
    EXPECT_EQ(result.exit_code, 101);
    // Empty standard output shows that the program stopped before even announcing a run.
    EXPECT_EQ(result.out, "");
    const std::string place = "tests/bad_definitions_suite/bad_definitions.cpp:";
    // All the mistakes must be reported in one run, not just the first one met. Messages are split
    // around the line number, so moving a definition within its file does not break the test.
    for (const std::string& expected : std::vector<std::string>{
             "error: test `bad::spaced_label` at " + place,
             ": the label `two words` of instance 1 holds white space;",
             "error: test `bad::empty_part` at " + place,
             ": the label `a//b` of instance 0 has an empty part between '/';",
             "error: test `bad::no_values` at " + place, "stands for no test: its list is empty\n",
             "error: test `bad::zero_step` at ",
             "error: test name `bad::same_label_twice/same` is defined more than once: at " +
                 place}) {
        EXPECT_NE(result.err.find(expected), std::string::npos)
            << "missing: " << expected << "\nin:\n"
            << result.err;
    }
}

}  // namespace
