// The compatibility layer's command line: --gtest_ flags and GTEST_ sharding
// variables in the harness's terms, and the --gtest_filter patterns.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "compat_command_line.hpp"
#include "name_filter.hpp"

namespace {

using testing::detail::CommandLineTranslation;
using testing::detail::NameFilter;
using testing::detail::translate_command_line;
using testing::detail::wildcard_match;

using Settings = std::vector<std::pair<std::string, std::string>>;

// The environment is a map given by the test, so variables of the real process have no influence
// on the result.
CommandLineTranslation translate(std::vector<std::string> arguments,
                                 std::map<std::string, std::string> environment = {}) {
    // The translation expects the program's path as the first element. Its last part, tile_tests,
    // also supplies the report's name when the output is a directory.
    arguments.insert(arguments.begin(), "/build/tests/tile_tests");
    return translate_command_line(arguments,
                                  [environment](const char* name) -> std::optional<std::string> {
                                      // The lambda holds its own copy of the map, so it does not
                                      // depend on the parameter's lifetime.
                                      const auto found = environment.find(name);
                                      // An absent variable gives nothing, which is distinct from
                                      // one set to an empty string.
                                      if (found == environment.end())
                                          return std::nullopt;
                                      return found->second;
                                  });
}

// Gives the translated arguments without the program's path, which must still be the first element
// for the erase to be valid. An unexpected error is reported as a test failure, but does not stop
// the caller.
std::vector<std::string> harness_arguments(const CommandLineTranslation& translation) {
    EXPECT_FALSE(translation.error) << *translation.error;
    std::vector<std::string> arguments = translation.command_line.arguments;
    arguments.erase(arguments.begin());
    return arguments;
}

// Translated options come first and the remaining arguments follow in their own order. For a
// repeated flag the last value wins, so "--gtest_brief" followed by "--gtest_brief=0" yields
// nothing. A seed has an effect only together with shuffle, and the filter flag disappears from
// the arguments because it is carried in a separate field.
TEST(GtestCompatCommandLine, FlagsBecomeHarnessOptionsBeforeTheOtherArguments) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> harness;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{"--gtest_also_run_disabled_tests"}, {"--include-ignored"}},
        {{"--gtest_also_run_disabled_tests=0"}, {}},
        {{"--gtest_brief=1", "--test-threads", "2"}, {"--quiet", "--test-threads", "2"}},
        {{"--gtest_brief=false"}, {}},
        {{"--gtest_shuffle"}, {"-Z", "unstable-options", "--shuffle"}},
        {{"--gtest_random_seed=7", "-gtest_shuffle"},
         {"-Z", "unstable-options", "--shuffle-seed", "7"}},
        {{"--gtest_random_seed=7"}, {}},
        {{"tiles::", "--gtest_filter=A.*", "--exact"}, {"tiles::", "--exact"}},
        // Given twice, or also as the harness's own option: passed on once.
        {{"--gtest_also_run_disabled_tests", "--gtest_also_run_disabled_tests"},
         {"--include-ignored"}},
        {{"--gtest_brief", "--gtest_brief=0"}, {}},
        {{"--gtest_brief", "-q"}, {"-q"}},
        {{"--gtest_also_run_disabled_tests", "--include-ignored"}, {"--include-ignored"}},
    };
    for (const Case& c : cases) {
        const CommandLineTranslation translation = translate(c.given);
        EXPECT_EQ(harness_arguments(translation), c.harness) << testing::PrintToString(c.given);
    }
}

TEST(GtestCompatCommandLine, ValuesOfFilterRepeatListAndOutput) {
    // An output path ending in a slash is a directory, so "xml:reports/" and the program
    // tile_tests give reports/tile_tests.xml.
    const CommandLineTranslation translation =
        translate({"--gtest_filter=Tile*-*Slow", "--gtest_repeat=3", "--gtest_list_tests",
                   "--gtest_output=xml:reports/"});
    ASSERT_FALSE(translation.error);
    EXPECT_EQ(translation.command_line.filter, "Tile*-*Slow");
    EXPECT_EQ(translation.command_line.repeat, 3);
    EXPECT_TRUE(translation.command_line.list_tests);
    EXPECT_EQ(translation.command_line.settings,
              (Settings{{"XML_OUTPUT_FILE", "reports/tile_tests.xml"}}));
    // Without a path the report gets the fixed name test_detail.xml, not one made from the
    // program's name.
    EXPECT_EQ(translate({"--gtest_output=xml"}).command_line.settings,
              (Settings{{"XML_OUTPUT_FILE", "test_detail.xml"}}));
    EXPECT_EQ(translate({"--gtest_output=xml:out/r.xml"}).command_line.settings,
              (Settings{{"XML_OUTPUT_FILE", "out/r.xml"}}));
    // A negative count is passed on as it is; in GoogleTest it means repeating without end.
    EXPECT_EQ(translate({"--gtest_repeat=-1"}).command_line.repeat, -1);
}

// The engines' filter is a GoogleTest filter here, taken from the harness so
// that it does not also select by the harness's own names.
TEST(GtestCompatCommandLine, EngineFilterIsAGoogleTestFilterThatTheFlagOverrides) {
    const CommandLineTranslation from_engine =
        translate({}, {{"TESTBRIDGE_TEST_ONLY", "Tiles.*:-Tiles.Slow"}});
    ASSERT_FALSE(from_engine.error);
    EXPECT_EQ(from_engine.command_line.filter, "Tiles.*:-Tiles.Slow");
    // The variable is listed for removal as well as copied into the filter, so that the harness
    // does not apply it a second time.
    EXPECT_EQ(from_engine.command_line.removed_settings,
              std::vector<std::string>{"TESTBRIDGE_TEST_ONLY"});
    // With both present the flag decides alone, and the two filters are not combined.
    EXPECT_EQ(translate({"--gtest_filter=Lanes.*"}, {{"TESTBRIDGE_TEST_ONLY", "Tiles.*"}})
                  .command_line.filter,
              "Lanes.*");
    // No filter at all is an empty optional, not an empty pattern, which would match no named
    // test.
    EXPECT_FALSE(translate({}).command_line.filter);
    EXPECT_TRUE(translate({}).command_line.removed_settings.empty());
}

TEST(GtestCompatCommandLine, ShuffleUnlocksUnstableOptionsUnlessAlreadyUnlocked) {
    // The shuffle option is passed with "-Z unstable-options", and this setting goes along with
    // it.
    EXPECT_EQ(translate({"--gtest_shuffle"}).command_line.settings,
              (Settings{{"QOR_TEST_UNSTABLE", "1"}}));
    // A value that is already there is left alone, even when it differs from "1".
    EXPECT_EQ(translate({"--gtest_shuffle"}, {{"QOR_TEST_UNSTABLE", "yes"}}).command_line.settings,
              Settings{});
}

TEST(GtestCompatCommandLine, ShardVariablesMapOntoTheHarnessOnesUnlessThoseAreSet) {
    EXPECT_EQ(translate({}, {{"GTEST_TOTAL_SHARDS", "3"},
                             {"GTEST_SHARD_INDEX", "1"},
                             {"GTEST_SHARD_STATUS_FILE", "/tmp/status"}})
                  .command_line.settings,
              (Settings{{"TEST_TOTAL_SHARDS", "3"},
                        {"TEST_SHARD_INDEX", "1"},
                        {"TEST_SHARD_STATUS_FILE", "/tmp/status"}}));
    // The harness's own variable wins: its total of 2 stays, and the GTEST_ total of 3 produces no
    // setting.
    EXPECT_EQ(translate({}, {{"GTEST_TOTAL_SHARDS", "3"}, {"TEST_TOTAL_SHARDS", "2"}})
                  .command_line.settings,
              Settings{});
}

// Refused are flags without a translation, flags that lack a needed value, an output that is not
// XML or has an empty path, and numbers that do not parse or are out of range. A seed of 100000 is
// just above GoogleTest's highest, 99999.
TEST(GtestCompatCommandLine, BadOrUnknownFlagsAreErrorsThatNameThem) {
    const std::vector<std::string> refused = {
        "--gtest_color=yes",     "--gtest_death_test_style=fast", "-gtest_print_time",
        "--gtest_filter",        "--gtest_output=json:out.json",  "--gtest_output=xml:",
        "--gtest_random_seed=x", "--gtest_random_seed=100000",    "--gtest_repeat=twice",
    };
    for (const std::string& flag : refused) {
        // The valid option in front ensures that the message picks out the bad flag and not simply
        // the first argument.
        const CommandLineTranslation translation = translate({"--exact", flag});
        // Must stop the test on failure, because the error is dereferenced next.
        ASSERT_TRUE(translation.error) << flag;
        EXPECT_NE(translation.error->find("`" + flag + "`"), std::string::npos)
            << *translation.error;
    }
}

// A pattern has to cover the name from start to end, so "Tile.Read" does not match "Tile.Reads". A
// question mark stands for exactly one character, so "T?le.*s" rejects "Tle.Reads". The long run
// of a's has no final b, an input on which naive backtracking over several stars becomes very
// slow.
TEST(GtestCompatNameFilter, WildcardsMatchTheWholeName) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"*", "", true},
        {"*", "Tile.Reads", true},
        {"Tile.Reads", "Tile.Reads", true},
        {"Tile.Read", "Tile.Reads", false},
        {"Tile.*", "Tile.Reads", true},
        {"*.Reads", "Tile.Reads", true},
        {"T?le.*s", "Tile.Reads", true},
        {"T?le.*s", "Tle.Reads", false},
        {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"*/Tile.Reads/*", "Grid/Tile.Reads/0", true},
        {"", "Tile", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(GtestCompatNameFilter, PositiveThenNegativePatterns) {
    // Colons separate patterns and the dash starts the negative part: two patterns select, then
    // two exclude.
    const NameFilter filter("Tile.*:Lane.Fast-*Slow*:Tile.Broken");
    EXPECT_TRUE(filter.passes({"Tile.Reads"}));
    EXPECT_TRUE(filter.passes({"Lane.Fast"}));
    EXPECT_FALSE(filter.passes({"Lane.Faster"}));
    // Selected by "Tile.*" but then excluded by "*Slow*", so the negative part has the last word.
    EXPECT_FALSE(filter.passes({"Tile.ReadsSlowly"}));
    EXPECT_FALSE(filter.passes({"Tile.Broken"}));
    // A test may be known under several names, and one selected name is enough.
    EXPECT_TRUE(filter.passes({"Other.Name", "Tile.Reads"}));

    // Without a positive part everything is selected before the exclusions apply.
    const NameFilter only_negative("-*Slow*");
    EXPECT_TRUE(only_negative.passes({"Tile.Reads"}));
    EXPECT_FALSE(only_negative.passes({"Tile.Slow"}));
}

}  // namespace
