/*
 * Turns a command line and environment written for GoogleTest into the harness's own arguments and
 * settings. One pass over the arguments sorts them into flags, which are parsed and remembered,
 * and the rest, which are kept aside; the harness options are put together only after that pass,
 * so the order of the flags does not matter. The environment is read through a callback and never
 * changed here: variables to set or remove are listed in the result. The first bad flag ends the
 * translation with an error message.
 */
#include "compat_command_line.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace testing::detail {
namespace {

// Used only in the message for an unsupported flag. Nothing ties it to the chain of names in
// translate_command_line, so a flag added there must be added here too.
constexpr std::string_view accepted_flags =
    "--gtest_filter, --gtest_output=xml[:PATH], --gtest_also_run_disabled_tests, "
    "--gtest_shuffle, --gtest_random_seed, --gtest_repeat, --gtest_brief and "
    "--gtest_list_tests";

// The sharding variables a CI script sets for this API, and the harness's own.
constexpr std::pair<const char*, const char*> shard_variables[] = {
    {"GTEST_TOTAL_SHARDS", "TEST_TOTAL_SHARDS"},
    {"GTEST_SHARD_INDEX", "TEST_SHARD_INDEX"},
    {"GTEST_SHARD_STATUS_FILE", "TEST_SHARD_STATUS_FILE"},
};

struct Flag {
    std::string_view name;
    std::optional<std::string_view> value;
};

// The argument must have passed is_compat_flag, since both prefixes are cut off by length. Only
// the first '=' splits, so `--gtest_output=xml:a=b` gives the name `output` and the value
// `xml:a=b`. A flag ending in '=' has an empty value, which is not the same as having none.
Flag split_flag(std::string_view argument) {
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    argument.remove_prefix(std::string_view("gtest_").size());
    const std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos)
        return {argument, std::nullopt};
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// A boolean flag: on when given without a value, off for values starting
// with 0, f or F.
bool flag_is_on(const Flag& flag) {
    if (!flag.value || flag.value->empty())
        return true;
    const char first = flag.value->front();
    return first != '0' && first != 'f' && first != 'F';
}

std::optional<long> whole_number(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that is not part of the number, so the end position
    // must be checked to refuse `12x`. A number too large for long comes back as an error, and a
    // minus sign is accepted.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::string program_base_name(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return "test_detail";
    const std::string& program = arguments.front();
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

// The report file --gtest_output names: "xml" alone is test_detail.xml; a
// path ending in '/' is a directory that gets PROGRAM.xml.
std::optional<std::string> report_path(std::string_view value, const std::string& program) {
    if (value == "xml")
        return "test_detail.xml";
    // Size 4 is `xml:` with nothing after it, which is refused. With the program `bin/foo_test`,
    // the value `xml:out/` gives `out/foo_test.xml`.
    if (!value.starts_with("xml:") || value.size() == 4)
        return std::nullopt;
    std::string path(value.substr(4));
    if (path.ends_with('/'))
        path += program + ".xml";
    return path;
}

}  // namespace

bool is_compat_flag(const std::string& argument) {
    return argument.starts_with("--gtest_") || argument.starts_with("-gtest_");
}

CommandLineTranslation translate_command_line(
    const std::vector<std::string>& arguments,
    const std::function<std::optional<std::string>(const char*)>& environment) {
    CommandLineTranslation translation;
    CompatCommandLine& result = translation.command_line;
    // The harness expects a program name in front, so one is made up when the caller has none.
    result.arguments.push_back(arguments.empty() ? std::string("test") : arguments.front());
    std::vector<std::string> passed_on;
    // A flag given again overrides its earlier value; each option is passed once.
    bool run_disabled = false;
    bool brief = false;
    bool shuffle = false;
    long seed = 0;
    // Every error path returns through here. The command line in the returned translation is then
    // only partly filled, so a caller has to look at `error` first.
    auto fail = [&](std::string message) {
        translation.error = std::move(message);
        return translation;
    };
    // The test engines pass their test filter (Bazel's --test_filter) here;
    // in a GoogleTest program it is a GoogleTest filter, which --gtest_filter
    // on the command line overrides.
    if (std::optional<std::string> engine_filter = environment("TESTBRIDGE_TEST_ONLY")) {
        result.filter = std::move(engine_filter);
        // Listed for removal even when --gtest_filter later replaces the filter; otherwise the
        // harness would still apply the variable's value in its own way.
        result.removed_settings.emplace_back("TESTBRIDGE_TEST_ONLY");
    }
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!is_compat_flag(argument)) {
            passed_on.push_back(argument);
            continue;
        }
        const Flag flag = split_flag(argument);
        if (flag.name == "filter") {
            // A missing value is an error, but an empty one is kept as an empty filter.
            if (!flag.value)
                return fail("`" + argument + "` needs a value: --gtest_filter=PATTERNS");
            result.filter = std::string(*flag.value);
        } else if (flag.name == "output") {
            const std::optional<std::string> path =
                flag.value ? report_path(*flag.value, program_base_name(arguments)) : std::nullopt;
            if (!path)
                return fail("`" + argument +
                            "`: only an XML report is written, as --gtest_output=xml[:PATH]");
            result.settings.emplace_back("XML_OUTPUT_FILE", *path);
        } else if (flag.name == "also_run_disabled_tests") {
            run_disabled = flag_is_on(flag);
        } else if (flag.name == "shuffle") {
            shuffle = flag_is_on(flag);
        } else if (flag.name == "random_seed") {
            const std::optional<long> value = flag.value ? whole_number(*flag.value) : std::nullopt;
            // The bounds are checked on the long before it is stored. Zero is allowed and later
            // counts as no seed.
            if (!value || *value < 0 || *value > 99999)
                return fail("`" + argument + "`: the seed must be a whole number from 0 to 99999");
            seed = *value;
        } else if (flag.name == "repeat") {
            const std::optional<long> value = flag.value ? whole_number(*flag.value) : std::nullopt;
            if (!value)
                return fail("`" + argument + "`: the count must be a whole number");
            // Any whole number is taken, including zero and negative ones; running that many times
            // is left to the caller.
            result.repeat = *value;
        } else if (flag.name == "brief") {
            brief = flag_is_on(flag);
        } else if (flag.name == "list_tests") {
            result.list_tests = flag_is_on(flag);
        } else {
            return fail("unsupported flag `" + argument + "`: this test program accepts " +
                        std::string(accepted_flags) + ", and its own options (see --help)");
        }
    }
    // Looks for an exact match among the caller's own arguments, so that an option they already
    // spelled out in the harness's terms is not added a second time.
    const auto passes_on = [&](std::string_view option) {
        return std::find(passed_on.begin(), passed_on.end(), option) != passed_on.end();
    };
    if (run_disabled && !passes_on("--include-ignored"))
        result.arguments.emplace_back("--include-ignored");
    if (brief && !passes_on("--quiet") && !passes_on("-q"))
        result.arguments.emplace_back("--quiet");
    if (shuffle) {
        // Shuffling is among the harness's unstable options: the flag unlocks it.
        if (!environment("QOR_TEST_UNSTABLE"))
            result.settings.emplace_back("QOR_TEST_UNSTABLE", "1");
        result.arguments.insert(result.arguments.end(), {"-Z", "unstable-options"});
        // `--gtest_shuffle --gtest_random_seed=7` adds `--shuffle-seed 7`; with seed 0 or none,
        // plain `--shuffle` is added. A seed without --gtest_shuffle adds no argument and is only
        // reported in `random_seed`.
        if (seed != 0)
            result.arguments.insert(result.arguments.end(),
                                    {"--shuffle-seed", std::to_string(seed)});
        else
            result.arguments.emplace_back("--shuffle");
    }
    // The harness's own variable wins: GTEST_TOTAL_SHARDS=4 becomes a setting TEST_TOTAL_SHARDS=4
    // only if TEST_TOTAL_SHARDS is not set already.
    for (const auto& [compat_name, harness_name] : shard_variables) {
        const std::optional<std::string> value = environment(compat_name);
        if (value && !environment(harness_name))
            result.settings.emplace_back(harness_name, *value);
    }
    result.arguments.insert(result.arguments.end(), passed_on.begin(), passed_on.end());
    result.random_seed = seed;
    result.brief = brief;
    result.runs_disabled = run_disabled;
    return translation;
}

}  // namespace testing::detail
