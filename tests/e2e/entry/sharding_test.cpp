// Splitting runs across processes as test engines do: the sharding variables,
// the status file, the JUnit report file, and scripts/run-shards.sh, run on
// the real executables.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_output.hpp"
#include "hardware_names.hpp"
#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::ProcessOptions;
using qor_test::ProcessResult;
using qor_test::run_process;

using Environment = std::map<std::string, std::optional<std::string>>;

// A full path, because access() looks at exactly this file and does not search PATH as a shell
// would.
constexpr const char* xmllint = "/usr/bin/xmllint";
// The two schemas build servers check reports against.
const std::string schemas[] = {
    std::string(test_paths::fixtures_dir) + "/report/junit-10.xsd",
    std::string(test_paths::fixtures_dir) + "/report/jenkins-junit-4.xsd"};
const std::string run_shards_script =
    std::string(test_paths::source_dir) + "/scripts/run-shards.sh";

// Fixture tests that end the process on purpose, left out wherever ignored tests run.
const std::vector<std::string> skip_aborting_fixture_tests = {
    "--skip", "overflows",  "--skip", "unwinding",
    "--skip", "destructor", "--skip", "stack_overflow"};

// The variables of the engine protocol, all unset, plus `extra`.
Environment engine_environment(Environment extra = {}) {
    // A key with no value means the variable is to be unset for the child, which differs from
    // setting it to an empty string. Listing them all matters when these tests are themselves run
    // by an engine: its own shard values or report path must not leak into the executables under
    // test.
    Environment environment = {{"TEST_TOTAL_SHARDS", std::nullopt},
                               {"TEST_SHARD_INDEX", std::nullopt},
                               {"TEST_SHARD_STATUS_FILE", std::nullopt},
                               {"XML_OUTPUT_FILE", std::nullopt},
                               {"TESTBRIDGE_TEST_ONLY", std::nullopt}};
    // Entries in `extra` win over the defaults, and names outside the protocol, such as
    // QOR_SIM_LOG, are simply added. An entry may also hold no value, which keeps that variable
    // unset.
    for (auto& [name, value] : extra)
        environment[name] = std::move(value);
    return environment;
}

// The index counts from zero. shard_environment(1, 3) sets TEST_TOTAL_SHARDS to "3" and
// TEST_SHARD_INDEX to "1" and leaves the other protocol variables unset unless `extra` gives them.
// The two shard variables are written last, so they replace any that `extra` already holds.
Environment shard_environment(std::size_t index, std::size_t total, Environment extra = {}) {
    extra["TEST_TOTAL_SHARDS"] = std::to_string(total);
    extra["TEST_SHARD_INDEX"] = std::to_string(index);
    return engine_environment(std::move(extra));
}

// Takes `first` by value and appends to that copy, so shared lists such as
// skip_aborting_fixture_tests can be passed repeatedly without being changed.
std::vector<std::string> concatenated(std::vector<std::string> first,
                                      const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// What a JSON-format run reports: the tests in start order, the announced
// count and the filtered-out count.
struct JsonRun {
    // With json_run's single test thread, the order of the events is the order in which the tests
    // began. Ignored tests are in here too, so this is the list of selected tests rather than of
    // executed ones.
    std::vector<std::string> started;
    std::size_t test_count = 0;
    std::size_t filtered_out = 0;
};

// Returns the first capture group of each match, from left to right, so `pattern` needs at least
// one group. A caller that wants the whole match has to put parentheses around all of it.
std::vector<std::string> all_matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    // Needs a name of its own: the iterators keep a pointer to the expression, so it has to
    // outlive the loop.
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
         it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1]);
    }
    return found;
}

// Reads a number written as `"key": 12` in JSON output. The key must occur exactly once: otherwise
// the test is marked as failed but goes on, with 0 if there was no match and the first number if
// there were several. The key becomes part of a regular expression, so it must not hold special
// characters.
std::size_t number_after(const std::string& text, const std::string& key) {
    const std::vector<std::string> found = all_matches(text, "\"" + key + "\": ([0-9]+)");
    EXPECT_EQ(found.size(), 1u) << key << " in:\n" << text;
    return found.empty() ? 0 : std::stoul(found.front());
}

// Runs a suite with JSON output and turns its events into a JsonRun. A single test thread makes
// the start order repeatable, which the shuffling tests compare directly. The caller's arguments
// come last, so they can carry options as well as name filters.
JsonRun json_run(const std::string& suite, const std::vector<std::string>& arguments,
                 Environment environment) {
    // The JSON format is an unstable option, so the run needs this variable as well as the -Z
    // argument.
    environment["QOR_TEST_UNSTABLE"] = "1";
    const ProcessResult result = run_process(
        suite,
        concatenated({"-Z", "unstable-options", "--format", "json", "--test-threads", "1"},
                     arguments),
        ProcessOptions{.environment = std::move(environment)});
    // 101 is the exit code of a run with failed tests. The fixture suite fails some on purpose,
    // and such a run still gives a complete list of what was started, so both codes are accepted
    // here.
    EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 101) << result.err;
    JsonRun run;
    run.started = all_matches(result.out, "\"event\": \"started\", \"name\": \"([^\"]*)\"");
    run.test_count = number_after(result.out, "test_count");
    run.filtered_out = number_after(result.out, "filtered_out");
    return run;
}

// Sorts its own copy. Comparing two sorted lists ignores order but still counts duplicates, so a
// test that ran twice does not go unnoticed.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The `name` attributes of a JUnit document's testcases, sorted.
std::vector<std::string> testcase_names(const std::string& document) {
    return sorted(all_matches(document, "<testcase classname=\"[^\"]*\" name=\"([^\"]*)\""));
}

void expect_valid_junit(const std::string& path) {
    // The checks do not abort, so a document that breaks the first schema is still tried against
    // the second, and both complaints are shown along with the document.
    for (const std::string& schema : schemas) {
        const ProcessResult checked = run_process(xmllint, {"--noout", "--schema", schema, path});
        EXPECT_EQ(checked.exit_code, 0)
            << schema << ": " << checked.err << qor_test::read_file(path);
    }
}

// One way to start a suite. The arguments apply equally to the whole run and to its shards, and
// `what` is only a label.
struct SuiteRun {
    const char* what;
    const char* suite;
    std::vector<std::string> arguments;
};

// Built during static initialisation from skip_aborting_fixture_tests, so it has to stay below
// that definition: within one source file such objects are initialised from top to bottom. The
// case shuffled by the clock gets another order on each run, which is why the test compares sorted
// names.
const SuiteRun sharded_runs[] = {
    {"hardware suite, all ignored", test_paths::hardware_e2e, {}},
    {"hardware suite, ignored ones run", test_paths::hardware_e2e, {"--ignored"}},
    {"hardware suite, filtered, shuffled",
     test_paths::hardware_e2e,
     {"--include-ignored", "--shuffle-seed", "42", "host", "graph"}},
    {"hardware suite, shuffled by the clock",
     test_paths::hardware_e2e,
     {"--shuffle", "--skip", "remote"}},
    {"fixture suite", test_paths::fixture_suite, {}},
    {"fixture suite, shuffled", test_paths::fixture_suite, {"--shuffle-seed", "7"}},
    {"fixture suite, filtered", test_paths::fixture_suite, {"basics", "panic", "run_"}},
    {"fixture suite, ignored ones run", test_paths::fixture_suite,
     concatenated({"--ignored"}, skip_aborting_fixture_tests)},
};

class ShardedRun : public ::testing::TestWithParam<SuiteRun> {};

// Runs the suite once unsharded as the reference, then once for each shard, and compares the
// shards' combined tests with the reference. Being disjoint and being complete are checked
// together: a missing test makes the combined list too short, and a shared one makes it too long.
TEST_P(ShardedRun, ShardsAreDisjointCompleteAndEven) {
    const SuiteRun& run = GetParam();
    const JsonRun whole = json_run(run.suite, run.arguments, engine_environment());
    // With nothing selected, the comparisons below would hold for empty lists and prove nothing.
    ASSERT_FALSE(whole.started.empty());
    // The number of tests in the executable, whatever the filters. For the hardware suite with
    // `--skip remote`, 4 tests are announced and 2 filtered out, which gives 6.
    const std::size_t table_size = whole.test_count + whole.filtered_out;
    // Seven is more than the six tests of the hardware suite, so at least one of its shards is
    // empty and must still run and report properly.
    for (const std::size_t total : {3u, 7u}) {
        std::vector<std::string> union_of_shards;
        // Starting values that any real shard size replaces or equals: no shard can hold more than
        // the table or fewer than none.
        std::size_t smallest = table_size;
        std::size_t largest = 0;
        for (std::size_t index = 0; index < total; ++index) {
            const JsonRun shard =
                json_run(run.suite, run.arguments, shard_environment(index, total));
            const std::string label =
                "shard " + std::to_string(index) + " of " + std::to_string(total);
            // Counts speak of the shard alone; the other shards' tests are filtered out.
            EXPECT_EQ(shard.test_count, shard.started.size()) << label;
            // What filters removed and what went to other shards is one number here. A shard of
            // the unfiltered hardware suite that starts 2 of the 6 tests must report 4 filtered
            // out.
            EXPECT_EQ(shard.filtered_out, table_size - shard.started.size()) << label;
            // Appended to a list and not put into a set, because a set would hide a test that two
            // shards both ran.
            union_of_shards.insert(union_of_shards.end(), shard.started.begin(),
                                   shard.started.end());
            smallest = std::min(smallest, shard.started.size());
            largest = std::max(largest, shard.started.size());
        }
        EXPECT_EQ(sorted(union_of_shards), sorted(whole.started)) << total << " shards";
        // Six tests over 3 shards give 2, 2 and 2, a difference of 0. Over 7 shards they give six
        // shards of one test and one empty shard, a difference of 1. The unsigned subtraction
        // cannot wrap, since both values were updated from the same shards.
        EXPECT_LE(largest - smallest, 1u) << total << " shards";
    }
}

// The cases are named by position because GoogleTest accepts only letters, digits and underscores
// in these names, and the labels in the table contain spaces and commas.
INSTANTIATE_TEST_SUITE_P(Suites, ShardedRun, ::testing::ValuesIn(sharded_runs),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Checks the order of the two steps from both sides. A seed must not change which tests a shard
// holds, as shards shuffled differently could otherwise overlap or miss tests. The shard's order
// must also be what the seed gives for those tests alone, found by naming them with `--exact` in
// an unsharded run.
TEST(Sharding, ShardIsTakenBeforeShufflingWhichOrdersTheShardAlone) {
    const std::vector<std::string> include = {"--include-ignored"};
    for (std::size_t index = 0; index < 3; ++index) {
        const JsonRun plain =
            json_run(test_paths::hardware_e2e, include, shard_environment(index, 3));
        const JsonRun shuffled =
            json_run(test_paths::hardware_e2e, concatenated(include, {"--shuffle-seed", "1"}),
                     shard_environment(index, 3));
        EXPECT_EQ(sorted(shuffled.started), sorted(plain.started)) << "shard " << index;
        // The same seed over the same tests chosen by name gives the same order.
        const JsonRun chosen = json_run(
            test_paths::hardware_e2e,
            concatenated(concatenated(include, {"--shuffle-seed", "1", "--exact"}), plain.started),
            engine_environment());
        // Compared unsorted on purpose, since here the order itself is the result.
        EXPECT_EQ(shuffled.started, chosen.started) << "shard " << index;
    }
}

TEST(Sharding, ReadableReportSpeaksOfTheShard) {
    // Names sorted: compute, host, multi_epoch, remote d2h, remote h2d, randomized; shard 1 of 3
    // holds positions 1 and 4.
    const ProcessResult result =
        run_process(test_paths::hardware_e2e, {"-q"}, {.environment = shard_environment(1, 3)});
    // An ignored test does not fail a run, so the exit code is 0 although nothing was executed.
    // The output shows one `i` for each of the shard's two tests, and the other four of six count
    // as filtered out.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(qor_test::normalised(result.out),
              "\nrunning 2 tests\nii\ntest result: ok. 0 passed; 0 failed; 2 ignored; 0 measured; "
              "4 filtered out; finished in <seconds>s\n\n");
}

// An engine may list tests with its variables set, so a listing must give the same full output and
// no error. The second and third environments hold a zero total and a missing index, either of
// which stops an actual run.
TEST(Sharding, ListingIgnoresSharding) {
    const ProcessResult whole =
        run_process(test_paths::hardware_e2e, {"--list"}, {.environment = engine_environment()});
    // The reference for the comparisons that follow, so there is no point in going on without it.
    ASSERT_EQ(whole.exit_code, 0);
    qor_test::TempDir temp;
    for (const Environment& environment :
         {shard_environment(1, 3, {{"TEST_SHARD_STATUS_FILE", temp.file("status")}}),
          engine_environment({{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "5"}}),
          engine_environment({{"TEST_TOTAL_SHARDS", "3"}})}) {
        const ProcessResult listed =
            run_process(test_paths::hardware_e2e, {"--list"}, {.environment = environment});
        EXPECT_EQ(listed.exit_code, 0) << listed.err;
        EXPECT_EQ(listed.out, whole.out);
        EXPECT_EQ(listed.err, "");
    }
    EXPECT_FALSE(std::ifstream(temp.file("status")).good()) << "a listing touched the status file";
}

// Each pair must end the run with one exact message on standard error and nothing on standard
// output. A misread value could make a shard skip tests while the engine takes the whole run for
// complete.
TEST(Sharding, BadValuesStopTheRunBeforeAnythingRuns) {
    const std::nullopt_t unset = std::nullopt;
    // An absent value is an unset variable, while "" is a variable set to nothing, and the two
    // give different errors. The total is judged first: with both values empty, the message is
    // about the total. Indexes are not trimmed, so "1 " is refused, and the byte \xff, which is
    // not valid UTF-8, must come back unchanged in the message.
    const struct {
        std::optional<std::string> total;
        std::optional<std::string> index;
        std::string error;
    } cases[] = {
        {"3", unset, "TEST_TOTAL_SHARDS is set but TEST_SHARD_INDEX is not"},
        {unset, "1", "TEST_SHARD_INDEX is set but TEST_TOTAL_SHARDS is not"},
        {"0", "0", "TEST_TOTAL_SHARDS is `0`, should be a positive integer"},
        {"three", "1", "TEST_TOTAL_SHARDS is `three`, should be a positive integer"},
        {"", "", "TEST_TOTAL_SHARDS is ``, should be a positive integer"},
        {"3", "3", "TEST_SHARD_INDEX is `3`, should be a number less than TEST_TOTAL_SHARDS (3)"},
        {"3", "-1", "TEST_SHARD_INDEX is `-1`, should be a number less than TEST_TOTAL_SHARDS (3)"},
        {"3", "1 ", "TEST_SHARD_INDEX is `1 `, should be a number less than TEST_TOTAL_SHARDS (3)"},
        {"3", "\xff",
         "TEST_SHARD_INDEX is `\xff`, should be a number less than TEST_TOTAL_SHARDS (3)"},
    };
    for (const auto& c : cases) {
        qor_test::TempDir temp;
        // `--ignored` selects tests that would really execute. In a default run the hardware tests
        // are all ignored, so a missing launch log would not show that the run stopped early.
        const ProcessResult result = run_process(
            test_paths::hardware_e2e, {"--ignored"},
            {.environment = engine_environment({{"TEST_TOTAL_SHARDS", c.total},
                                                {"TEST_SHARD_INDEX", c.index},
                                                {"TEST_SHARD_STATUS_FILE", temp.file("status")},
                                                {"XML_OUTPUT_FILE", temp.file("report.xml")},
                                                {"QOR_SIM_LOG", temp.file("launches")}})});
        EXPECT_EQ(result.exit_code, 101) << c.error;
        EXPECT_EQ(result.err, "error: " + c.error + "\n");
        EXPECT_EQ(result.out, "");
        // None of the three may exist: the status file would tell the engine that sharding was
        // honoured, the report would pass for a result, and the launch log would mean that a test
        // had begun.
        for (const char* file : {"status", "report.xml", "launches"}) {
            EXPECT_FALSE(std::ifstream(temp.file(file)).good()) << file << " exists: " << c.error;
        }
    }
}

// The engine's test filter selects as filters on the command line do, before
// the run is split into shards; listings ignore it.
TEST(EngineTestFilter, SelectsBeforeShardingAndNarrowsTheCommandLine) {
    const std::vector<std::string> include = {"--include-ignored"};
    const std::string compute = "generated_compute_exchange_graph_runs_end_to_end";
    const std::string host = "generated_host_exchange_graph_runs_end_to_end";
    const std::string multi_epoch = "generated_multi_epoch_host_exchange_runs_end_to_end";
    const std::string randomized = "randomized_exchange_graphs_run_end_to_end";
    // The expected names are compared with a sorted list, so they must be written in sorted order.
    // Commas separate alternatives, and empty pieces select nothing special, so "" and "," both
    // leave all six tests. In the last case `host,randomized` matches three names and `graph` on
    // the command line then drops the multi-epoch one. With `--exact`, "host" matches nothing
    // because it is not a full name.
    const struct {
        std::string filter;
        std::vector<std::string> arguments;
        std::vector<std::string> started;
    } cases[] = {
        {"", {}, sorted(qor_test::hardware_test_names)},
        {",", {}, sorted(qor_test::hardware_test_names)},
        {"host", {}, {host, multi_epoch}},
        {"compute,randomized", {}, {compute, randomized}},
        {randomized + ",host", {"--exact"}, {randomized}},
        {"host,randomized", {"graph"}, {host, randomized}},
    };
    for (const auto& c : cases) {
        const Environment filtered = engine_environment({{"TESTBRIDGE_TEST_ONLY", c.filter}});
        const JsonRun run =
            json_run(test_paths::hardware_e2e, concatenated(include, c.arguments), filtered);
        EXPECT_EQ(sorted(run.started), c.started) << '"' << c.filter << '"';
        // The suite has six tests. The filter "host" starts two of them, so four must be reported
        // as filtered out.
        EXPECT_EQ(run.filtered_out, 6 - c.started.size()) << '"' << c.filter << '"';
    }
    // Two shards share the filtered tests; neither runs another.
    std::vector<std::string> shards;
    for (std::size_t index = 0; index < 2; ++index) {
        const JsonRun shard =
            json_run(test_paths::hardware_e2e, include,
                     shard_environment(index, 2, {{"TESTBRIDGE_TEST_ONLY", "remote"}}));
        // Two tests match "remote", so an even split gives one to each shard.
        EXPECT_EQ(shard.started.size(), 1u) << "shard " << index;
        shards.insert(shards.end(), shard.started.begin(), shard.started.end());
    }
    EXPECT_EQ(sorted(shards),
              (std::vector<std::string>{"generated_remote_tile_d2h_runs_end_to_end",
                                        "generated_remote_tile_h2d_and_d2h_run_end_to_end"}));

    const ProcessResult whole =
        run_process(test_paths::hardware_e2e, {"--list"}, {.environment = engine_environment()});
    const ProcessResult listed =
        run_process(test_paths::hardware_e2e, {"--list"},
                    {.environment = engine_environment({{"TESTBRIDGE_TEST_ONLY", "host"}})});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.out, whole.out);
}

// Two parts share one path: first the file must appear where there was none, then an existing file
// must get a new time without losing its content.
TEST(ShardStatusFile, CreatedOrTouchedByARun) {
    qor_test::TempDir temp;
    const std::string status = temp.file("status");
    // Created, with sharding and also without it.
    for (const Environment& environment :
         {shard_environment(0, 2, {{"TEST_SHARD_STATUS_FILE", status}}),
          engine_environment({{"TEST_SHARD_STATUS_FILE", status}})}) {
        ::unlink(status.c_str());
        const ProcessResult result =
            run_process(test_paths::hardware_e2e, {}, {.environment = environment});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        // The path was cleared just before this run, so a file found now was created by it. On the
        // first pass there was nothing to remove, and the result of unlink is ignored for that
        // reason.
        EXPECT_TRUE(std::ifstream(status).good());
    }
    // An existing file keeps its content and gets a new time.
    std::ofstream(status) << "left by the engine";
    // Access time and modification time, both put far into the past. Without this, a touch within
    // the same second as the write above could not be seen in the comparison of whole seconds
    // below.
    const struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, status.c_str(), long_ago, 0), 0);
    const ProcessResult result =
        run_process(test_paths::hardware_e2e, {},
                    {.environment = shard_environment(1, 2, {{"TEST_SHARD_STATUS_FILE", status}})});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    struct stat touched {};
    ASSERT_EQ(::stat(status.c_str(), &touched), 0);
    EXPECT_GT(touched.st_mtim.tv_sec, 1000000000);
    // Opening the file with truncation would also renew its time, so the content has to be checked
    // separately.
    EXPECT_EQ(qor_test::read_file(status), "left by the engine");
}

TEST(ShardStatusFile, ThatCannotBeCreatedStopsTheRun) {
    qor_test::TempDir temp;
    // The parent directory does not exist, so creating the file fails with error 2, even for a
    // user with full rights.
    const std::string status = temp.file("missing/status");
    const ProcessResult result = run_process(
        test_paths::hardware_e2e, {"--ignored"},
        {.environment = shard_environment(
             0, 2, {{"TEST_SHARD_STATUS_FILE", status}, {"QOR_SIM_LOG", temp.file("launches")}})});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: TEST_SHARD_STATUS_FILE is `" + status +
                              "`, which cannot be created: Os { code: 2, kind: NotFound, message: "
                              "\"No such file or directory\" }\n");
    // `--ignored` selected tests that would execute, so the missing log shows that the run stopped
    // before any of them.
    EXPECT_FALSE(std::ifstream(temp.file("launches")).good());
}

// The JSON events on standard output serve as the reference for the report file of the same
// process, so both describe the same shard even though they are separate outputs.
TEST(ReportFile, HoldsExactlyTheShardsTestsAndValidates) {
    if (::access(xmllint, X_OK) != 0)
        GTEST_SKIP() << "xmllint is not installed";
    const SuiteRun runs[] = {
        {"hardware suite", test_paths::hardware_e2e, {"--include-ignored"}},
        {"fixture suite", test_paths::fixture_suite,
         concatenated({"--ignored"}, skip_aborting_fixture_tests)},
        {"fixture suite, with ignored ones", test_paths::fixture_suite, {}},
    };
    for (const SuiteRun& run : runs) {
        for (std::size_t index = 0; index < 3; ++index) {
            // A new directory for each shard, so that a report left by the previous shard cannot
            // be read in place of a missing one.
            qor_test::TempDir temp;
            const std::string report = temp.file("report.xml");
            const JsonRun shard =
                json_run(run.suite, run.arguments,
                         shard_environment(index, 3, {{"XML_OUTPUT_FILE", report}}));
            const std::string document = qor_test::read_file(report);
            expect_valid_junit(report);
            // Every test of the shard has a testcase, ignored ones too.
            EXPECT_EQ(testcase_names(document), sorted(shard.started))
                << run.what << ", shard " << index;
            // The leading space and both quotes make this match a whole attribute: a count of 1
            // does not match `tests="12"`.
            EXPECT_NE(document.find(" tests=\"" + std::to_string(shard.test_count) + "\""),
                      std::string::npos)
                << document;
        }
    }
}

// What differs from run to run: thread ids in panic reports, times, the start.
std::string without_run_details(const std::string& text) {
    // Turns `' (4711) panicked` into `' (<id>) panicked`. The quote and the word around the number
    // keep other numbers in parentheses as they are.
    std::string stable =
        std::regex_replace(text, std::regex("' \\([0-9]+\\) panicked"), "' (<id>) panicked");
    // The space in front and the `="` right after the name keep this from touching the timestamp
    // attribute, which the next step handles.
    stable = std::regex_replace(stable, std::regex(" time=\"[0-9.]+\""), " time=\"T\"");
    return std::regex_replace(stable, std::regex(" timestamp=\"[-0-9T:]+Z\""), " timestamp=\"S\"");
}

// What a fixture test writes straight to descriptor 1, uncaptured, into any report.
constexpr std::string_view direct_write = "run fixture: direct write\n";

std::string host_name() {
    char name[256] = {};
    // The buffer starts as zeros and the call is told of one byte less than its size, so the name
    // is terminated even if it had to be cut short.
    EXPECT_EQ(::gethostname(name, sizeof name - 1), 0);
    return name;
}

// The first format's report is the reference, and the other formats must produce the same text
// once ids and times are replaced. The report goes to its own file, so the choice for standard
// output must not affect it.
TEST(ReportFile, SameDocumentWhateverFormatGoesToStandardOutput) {
    // One test thread keeps the testcases in the same order, without which the documents could not
    // be compared as text. The selection includes failing tests, hence the exit code 101 expected
    // below.
    const std::vector<std::string> selection = {"--test-threads", "1", "basics", "report_",
                                                "run_prints"};
    // `gate` tells whether the variable for unstable options is set. The first two cases leave it
    // unset to show that the report file does not depend on it, although the junit format on
    // standard output does.
    const struct {
        const char* what;
        std::vector<std::string> format;
        bool gate;
    } cases[] = {
        {"pretty, no unstable options", {}, false},
        {"terse, no unstable options", {"-q"}, false},
        {"json", {"-Z", "unstable-options", "--format", "json"}, true},
        {"junit", {"-Z", "unstable-options", "--format", "junit"}, true},
    };
    for (const bool show_output : {false, true}) {
        const std::vector<std::string> arguments =
            show_output ? concatenated(selection, {"--show-output"}) : selection;
        // Starts empty for each value of show_output, so reports are compared only among runs with
        // the same setting.
        std::optional<std::string> first;
        for (const auto& c : cases) {
            qor_test::TempDir temp;
            const std::string report = temp.file("report.xml");
            Environment environment = engine_environment({{"XML_OUTPUT_FILE", report}});
            // An explicit empty optional and not just a missing key, so that the variable is unset
            // for the child even if this process has it.
            environment["QOR_TEST_UNSTABLE"] =
                c.gate ? std::optional<std::string>("1") : std::nullopt;
            const ProcessResult result =
                run_process(test_paths::fixture_suite, concatenated(c.format, arguments),
                            {.environment = environment});
            EXPECT_EQ(result.exit_code, 101) << c.what << result.err;
            const std::string document = without_run_details(qor_test::read_file(report));
            expect_valid_junit(report);
            // Never what tests wrote to the terminal themselves.
            EXPECT_EQ(document.find(direct_write), std::string::npos) << c.what << document;
            EXPECT_NE(document.find(R"(<testsuite name="fixture_suite" package="fixture_suite" )"
                                    R"(id="0" )"),
                      std::string::npos)
                << document;
            if (!first)
                first = document;
            EXPECT_EQ(document, *first) << c.what;
            // Standard output keeps the pinned document of the junit format
            // (with the test's direct write after its declaration).
            if (c.gate && c.format[3] == "junit") {
                // rfind with position 0 tests for a prefix: it can match only at the start, and
                // anything else gives npos. Standard output names the suite `test`, while the
                // report file above carries the executable's name.
                EXPECT_EQ(result.out.rfind(R"(<?xml version="1.0" encoding="UTF-8"?>)", 0), 0u)
                    << result.out;
                EXPECT_NE(result.out.find(R"(<testsuites><testsuite name="test" package="test" )"
                                          R"(id="0" )"),
                          std::string::npos)
                    << result.out;
            }
        }
    }
}

TEST(ReportFile, IsRemovedFirstAndNotTouchedByAListing) {
    if (::access(xmllint, X_OK) != 0)
        GTEST_SKIP() << "xmllint is not installed";
    qor_test::TempDir temp;
    const std::string report = temp.file("report.xml");
    // Recognisable content that is not XML. If a shorter report were written over it in place, the
    // remaining x's would make the document invalid.
    std::ofstream(report) << std::string(10000, 'x');
    const ProcessResult listed =
        run_process(test_paths::hardware_e2e, {"--list"},
                    {.environment = engine_environment({{"XML_OUTPUT_FILE", report}})});
    EXPECT_EQ(listed.exit_code, 0);
    // A listing must leave the old report byte for byte as it was. The actual run that follows
    // then has to replace it.
    EXPECT_EQ(qor_test::read_file(report), std::string(10000, 'x'));

    const ProcessResult ran =
        run_process(test_paths::hardware_e2e, {},
                    {.environment = engine_environment({{"XML_OUTPUT_FILE", report}})});
    EXPECT_EQ(ran.exit_code, 0) << ran.err;
    const std::string document = qor_test::read_file(report);
    expect_valid_junit(report);
    // Compares everything before the first testcase. If there is none, find gives npos, substr
    // returns the whole document and the comparison fails with the full text shown.
    EXPECT_EQ(without_run_details(document.substr(0, document.find("<testcase"))),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              R"(<testsuites><testsuite name="hardware_e2e" package="hardware_e2e" id="0" )"
              R"(tests="6" failures="0" errors="0" skipped="6" time="T" timestamp="S" )"
              R"(hostname=")" +
                  host_name() + R"(">)");
    EXPECT_EQ(testcase_names(document), sorted(qor_test::hardware_test_names));
    // The parentheses surround the whole element because all_matches returns the first group. Six
    // results mean that each ignored test carries its reason.
    EXPECT_EQ(all_matches(document, "(<skipped>" + std::string(qor_test::hardware_ignore_reason) +
                                        "</skipped>)")
                  .size(),
              6u)
        << document;
}

// The final path holds a complete document or nothing, however the run ends.
TEST(ReportFile, WholeOrAbsentWhateverEndsTheRun) {
    if (::access(xmllint, X_OK) != 0)
        GTEST_SKIP() << "xmllint is not installed";
    // `extra` is added to the clean engine environment. For the case with `killed_once_started`,
    // the exit code is not checked, so its -1 is only a filler. A test that calls exit() must give
    // 101, since the run ended without reporting. The stack size is 2^64 - 1, the largest 64-bit
    // number.
    const struct {
        const char* what;
        const char* suite;
        std::vector<std::string> arguments;
        Environment extra;
        bool killed_once_started;
        int exit_code;
        bool leaves_document;
    } cases[] = {
        {"killed while a test runs",
         test_paths::misbehaving_suite,
         {"--ignored", "--exact", "slow_announces_then_sleeps"},
         {},
         true,
         -1,
         false},
        {"a test calls exit()",
         test_paths::misbehaving_suite,
         {"--ignored", "--exact", "exit_zero"},
         {},
         false,
         101,
         false},
        {"bad shard values",
         test_paths::hardware_e2e,
         {},
         {{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
         false,
         101,
         false},
        {"unusable stack size",
         test_paths::hardware_e2e,
         {},
         {{"QOR_TEST_STACK_SIZE", "18446744073709551615"}},
         false,
         101,
         false},
        {"a failing run", test_paths::fixture_suite, {"basics"}, {}, false, 101, true},
        {"a passing run", test_paths::hardware_e2e, {}, {}, false, 0, true},
    };
    for (const auto& c : cases) {
        qor_test::TempDir temp;
        const std::string report = temp.file("report.xml");
        // A complete document, as an earlier run would leave it. When this run ends early the file
        // must be gone, or the engine would read the old result as the new one. This holds even
        // for runs that stop on bad values before any test.
        std::ofstream(report) << R"(<?xml version="1.0" encoding="UTF-8"?><testsuites/>)";
        Environment extra = c.extra;
        extra["XML_OUTPUT_FILE"] = report;
        ProcessOptions options{.environment = engine_environment(extra)};
        if (c.killed_once_started) {
            // Waits for the test's own announcement, so the kill arrives while the test is running
            // and not during start-up.
            options.stop_when = [](const std::string& out) {
                return out.find("slow test started\n") != std::string::npos;
            };
        }
        const ProcessResult result = run_process(c.suite, c.arguments, options);
        if (c.killed_once_started) {
            EXPECT_EQ(result.signal, SIGKILL) << c.what << result.err;
        } else {
            EXPECT_EQ(result.exit_code, c.exit_code) << c.what << result.err;
        }
        // Nothing else is left either, but after a kill: no one removes the
        // partial document then.
        if (!c.killed_once_started) {
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
                left.push_back(entry.path().filename().string());
            // Compares the whole directory content, so a partial document left under another name
            // fails the check as well as a missing report does.
            EXPECT_EQ(left, c.leaves_document ? std::vector<std::string>{"report.xml"}
                                              : std::vector<std::string>{})
                << c.what;
        }
        if (c.leaves_document) {
            expect_valid_junit(report);
            EXPECT_NE(qor_test::read_file(report).find("<testcase"), std::string::npos) << c.what;
        } else {
            // symlink_status looks at the path itself. Plain exists() follows links, so it would
            // miss one that points nowhere.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(report)))
                << c.what << ": " << qor_test::read_file(report);
        }
    }
}

// A report that cannot be written must be found before the tests run: exit code 101, one message
// and no launches. An empty path counts as a path that is set and fails like a missing directory,
// and does not switch the report off.
TEST(ReportFile, ErrorsEndTheRunAsIoErrors) {
    qor_test::TempDir temp;
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {temp.file("missing/report.xml"),
         R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
        {"", R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
        {temp.path(), "Custom { kind: InvalidInput, error: \"XML_OUTPUT_FILE `" + temp.path() +
                          "` is a directory, not a regular file\" }"},
        // Written beside and renamed into place: only a regular file can be.
        {"/dev/null", R"(Custom { kind: InvalidInput, error: "XML_OUTPUT_FILE `/dev/null` is a )"
                      R"(character device, not a regular file" })"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = run_process(
            test_paths::hardware_e2e, {"--ignored"},
            {.environment = engine_environment(
                 {{"XML_OUTPUT_FILE", c.path}, {"QOR_SIM_LOG", temp.file("launches")}})});
        EXPECT_EQ(result.exit_code, 101) << c.path;
        EXPECT_EQ(result.err, "error: io error when running tests: " + c.error + "\n") << c.path;
        EXPECT_EQ(result.out, "") << c.path;
        EXPECT_FALSE(std::ifstream(temp.file("launches")).good()) << c.path;
    }
}

// run-shards.sh's two lines: the summary and the merged document's path.
struct ScriptRun {
    // The raw result is kept for the exit code and the messages. Both strings below stay empty if
    // the script printed no complete line, as it does for a bad command line.
    ProcessResult result;
    std::string summary;
    std::string merged_path;
};

// Starts the script with the protocol variables unset, since it has to give each shard its own,
// and splits what it prints. The output "A\nB\n" gives the summary A and the path B.
ScriptRun run_shards(const std::vector<std::string>& arguments) {
    ScriptRun run;
    run.result = run_process(run_shards_script, arguments, {.environment = engine_environment()});
    const std::size_t line_end = run.result.out.find('\n');
    if (line_end != std::string::npos) {
        run.summary = run.result.out.substr(0, line_end);
        // Takes all that follows the first line and drops one final newline. An unexpected third
        // line would end up in the path, so reading the merged document would fail and reveal it.
        run.merged_path = run.result.out.substr(line_end + 1);
        if (!run.merged_path.empty() && run.merged_path.back() == '\n')
            run.merged_path.pop_back();
    }
    return run;
}

// The part before the last slash. Callers delete this directory with everything in it, so the
// script has to place the merged document in a directory made for that one run.
std::string shard_directory(const std::string& merged_path) {
    return merged_path.substr(0, merged_path.rfind('/'));
}

TEST(RunShardsScript, MergesTheShardsOfAPassingRun) {
    if (::access(xmllint, X_OK) != 0)
        GTEST_SKIP() << "xmllint is not installed";
    // With seven shards and six tests at least one shard has nothing to run. It must still count
    // as complete and appear in the merged document.
    for (const std::string shards : {"3", "7"}) {
        const ScriptRun run = run_shards(
            {shards, test_paths::hardware_e2e, "--include-ignored", "--test-threads", "1"});
        EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
        EXPECT_EQ(run.summary, "shards: " + shards +
                                   "; tests: 6; passed: 6; failed: 0; ignored: 0; incomplete "
                                   "shards: 0; result: ok");
        expect_valid_junit(run.merged_path);
        const std::string merged = qor_test::read_file(run.merged_path);
        EXPECT_EQ(testcase_names(merged), sorted(qor_test::hardware_test_names));
        // Totals are the suites' own: the root has none a reader could misread.
        EXPECT_EQ(
            merged.rfind(R"(<?xml version="1.0" encoding="UTF-8"?><testsuites><testsuite )", 0), 0u)
            << merged;
        // The expected ids are "0" up to one less than the number of shards, in document order.
        // This shows that each shard has its own suite element and that the ids do not repeat
        // after merging.
        std::vector<std::string> ids;
        for (std::size_t index = 0; index < std::stoul(shards); ++index)
            ids.push_back(std::to_string(index));
        EXPECT_EQ(all_matches(merged, "<testsuite name=\"hardware_e2e shard [0-9]+ of " + shards +
                                          "\"[^>]* id=\"([0-9]+)\""),
                  ids);
        // The script leaves its directory behind so that the reports can be read after it ends,
        // which makes removal the caller's task.
        std::filesystem::remove_all(shard_directory(run.merged_path));
    }
}

// Takes the expected numbers from unsharded runs and not from constants, so new fixture tests need
// no change here. The JSON run gives the names and the total, and the readable run gives the
// passed, failed and ignored counts.
TEST(RunShardsScript, ReportsFailuresAndIgnoredTestsOfTheWholeRun) {
    if (::access(xmllint, X_OK) != 0)
        GTEST_SKIP() << "xmllint is not installed";
    const std::vector<std::string> arguments = {"--test-threads", "2"};
    const JsonRun whole = json_run(test_paths::fixture_suite, {}, engine_environment());
    const ProcessResult unsharded =
        run_process(test_paths::fixture_suite, arguments, {.environment = engine_environment()});
    // The matches point into unsharded.out and do not copy it, so that result has to stay alive
    // and unchanged until the summary has been compared.
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(unsharded.out, counts,
                                  std::regex("([0-9]+) passed; ([0-9]+) failed; ([0-9]+) ignored")))
        << unsharded.out;

    const ScriptRun run = run_shards(concatenated({"3", test_paths::fixture_suite}, arguments));
    // One failed shard makes the whole run fail with the code of an ordinary failing run, while
    // "incomplete shards" stays 0 because each shard finished its report.
    EXPECT_EQ(run.result.exit_code, 101);
    EXPECT_EQ(run.summary, "shards: 3; tests: " + std::to_string(whole.test_count) +
                               "; passed: " + counts[1].str() + "; failed: " + counts[2].str() +
                               "; ignored: " + counts[3].str() +
                               "; incomplete shards: 0; result: FAILED");
    EXPECT_NE(run.result.err.find("exit status 101"), std::string::npos) << run.result.err;
    expect_valid_junit(run.merged_path);
    EXPECT_EQ(testcase_names(qor_test::read_file(run.merged_path)), sorted(whole.started));
    std::filesystem::remove_all(shard_directory(run.merged_path));
}

// /bin/true exits with 0 but knows nothing of sharding. An exit code of 0 alone must therefore not
// count as a pass: an executable that ignores the variables would run all its tests in each shard.
// The missing status file is what reveals it.
TEST(RunShardsScript, RefusesAnExecutableThatDoesNotShard) {
    if (::access(xmllint, X_OK) != 0)
        GTEST_SKIP() << "xmllint is not installed";
    const ScriptRun run = run_shards({"2", "/bin/true"});
    EXPECT_EQ(run.result.exit_code, 1);
    EXPECT_EQ(run.summary,
              "shards: 2; tests: 0; passed: 0; failed: 0; ignored: 0; incomplete shards: 2; "
              "result: FAILED");
    EXPECT_NE(run.result.err.find("did not create TEST_SHARD_STATUS_FILE"), std::string::npos)
        << run.result.err;
    // The merged document still tells a build server that something is missing.
    expect_valid_junit(run.merged_path);
    // Each of the two shards has a suite element with one error, so a reader of the document alone
    // also sees the run as broken.
    EXPECT_EQ(
        all_matches(qor_test::read_file(run.merged_path), "<testsuite [^>]*(errors=\"1\")").size(),
        2u);
    std::filesystem::remove_all(shard_directory(run.merged_path));
}

TEST(RunShardsScript, RefusesABadCommandLine) {
    // No arguments, a missing executable, a count of zero and a count that is not a number.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"3"}, {"0", "/bin/true"}, {"x", "/bin/true"}}) {
        const ScriptRun run = run_shards(arguments);
        // Exit code 2 is kept for wrong usage, apart from 1 for incomplete shards and 101 for
        // failed tests. Standard output stays empty, so no caller can take the usage text for a
        // summary.
        EXPECT_EQ(run.result.exit_code, 2);
        EXPECT_EQ(run.result.out, "");
        EXPECT_NE(run.result.err.find("usage: run-shards.sh N EXECUTABLE [ARGS...]"),
                  std::string::npos)
            << run.result.err;
    }
}

}  // namespace
