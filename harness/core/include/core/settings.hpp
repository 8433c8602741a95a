// The environment settings: every variable the harness reads, declared once
// with its parser, and the one function that reads them.
//
// Adding a setting is one row in the table below: a name, how its bytes are
// taken, and a parser from its text to its value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

//! How a variable's bytes are taken: as text only when valid UTF-8 (any other
//! value counts as unset), or whatever they are.
enum class SettingBytes { utf8_only, any };

//! One environment variable: its name, how its bytes are taken, and its
//! parser (nothing: the text is not a value of the setting).
template <typename T>
struct Setting {
    std::string_view name;
    SettingBytes bytes = SettingBytes::utf8_only;
    std::optional<T> (*parse)(std::string_view text) = nullptr;
};

//! What the environment holds for one setting.
template <typename T>
struct SettingValue {
    //! The text as set; nothing when the variable is unset (or not UTF-8 where that is required).
    std::optional<std::string> text;
    //! The parsed value; nothing when unset or when the text is not a value.
    std::optional<T> value;

    //! Set to a text that is not a value of the setting.
    bool is_invalid() const { return text && !value; }
};

//! The bytes of environment variable `name` as `bytes` takes them; nothing when unset.
std::optional<std::string> environment_text(std::string_view name, SettingBytes bytes);

//! Reads `setting` from the environment and parses it: the one way the harness
//! reads an environment variable.
template <typename T>
SettingValue<T> read_setting(const Setting<T>& setting) {
    SettingValue<T> read{environment_text(setting.name, setting.bytes), std::nullopt};
    if (read.text)
        read.value = setting.parse(*read.text);
    return read;
}

// --- Parsers

//! Any text, as it is.
std::optional<std::string> parse_text(std::string_view text);

//! An on/off switch: "0" is off, any other text (the empty one too) is on.
std::optional<bool> parse_switch(std::string_view text);

//! A decimal number (an optional "+", then digits) that fits 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view text);

//! A thread count: a decimal number greater than 0 that fits a size.
std::optional<std::size_t> parse_thread_count(std::string_view text);

//! A decimal number that fits a size.
std::optional<std::size_t> parse_size(std::string_view text);

//! A comma-separated list of names, without its empty items.
std::optional<std::vector<std::string>> parse_name_list(std::string_view text);

//! Where the tests of a run live: in the harness's own process, or in a child
//! process it supervises, so that a crash or hang costs one test.
enum class TestIsolation { in_process, process };

//! "process" is supervised; "thread" (the default) runs in process.
std::optional<TestIsolation> parse_test_isolation(std::string_view text);

// --- The table: every variable the harness reads

namespace settings {

//! Unstable options are allowed when set, whatever its value.
inline constexpr Setting<std::string> unstable_gate{"QOR_TEST_UNSTABLE", SettingBytes::utf8_only,
                                                    parse_text};
//! Output is not captured when on.
inline constexpr Setting<bool> no_capture{"QOR_TEST_NOCAPTURE", SettingBytes::utf8_only,
                                          parse_switch};
//! Tests start in shuffled order when on (with unstable options allowed).
inline constexpr Setting<bool> shuffle{"QOR_TEST_SHUFFLE", SettingBytes::utf8_only, parse_switch};
//! The shuffle seed; any other text ends the run with a panic.
inline constexpr Setting<std::uint64_t> shuffle_seed{"QOR_TEST_SHUFFLE_SEED",
                                                     SettingBytes::utf8_only, parse_number};
//! How many tests run at once; any other text ends the run with a panic.
inline constexpr Setting<std::size_t> test_threads{"QOR_TEST_THREADS", SettingBytes::utf8_only,
                                                   parse_thread_count};
//! Warn and critical milliseconds ("warn,critical") of unit tests.
inline constexpr Setting<std::string> time_unit{"QOR_TEST_TIME_UNIT", SettingBytes::utf8_only,
                                                parse_text};
//! Warn and critical milliseconds of integration tests.
inline constexpr Setting<std::string> time_integration{"QOR_TEST_TIME_INTEGRATION",
                                                       SettingBytes::utf8_only, parse_text};
//! Warn and critical milliseconds of documentation tests.
inline constexpr Setting<std::string> time_doctest{"QOR_TEST_TIME_DOCTEST", SettingBytes::utf8_only,
                                                   parse_text};
//! The backtrace mode: "0" off, "full", anything else short.
inline constexpr Setting<std::string> backtrace{"QOR_BACKTRACE", SettingBytes::any, parse_text};
//! The test threads' stack size in bytes; 2 MiB when unset or not a size,
//! never less than the harness's own panic path needs (run/stack_size_setting.hpp).
inline constexpr Setting<std::size_t> test_stack_size{"QOR_TEST_STACK_SIZE", SettingBytes::any,
                                                      parse_size};

//! Where tests run: "thread" (default) or "process" (a supervised child process).
inline constexpr Setting<TestIsolation> test_isolation{
    "QOR_TEST_ISOLATION", SettingBytes::utf8_only, parse_test_isolation};
//! Seconds a test may run in a supervised run before it fails; whole seconds, at least 1.
inline constexpr Setting<std::size_t> test_timeout{"QOR_TEST_TIMEOUT", SettingBytes::utf8_only,
                                                   parse_thread_count};
//! Set by a supervising process for its child only: the descriptors of the
//! child's end of the supervision channel and of its output files
//! ("COMMANDS,EVENTS,STDOUT,STDERR").
inline constexpr Setting<std::string> supervised_channel{"QOR_TEST_SUPERVISED_CHANNEL",
                                                         SettingBytes::utf8_only, parse_text};

// Read as they are, for what the harness does around the tests.

//! The allocator's arena count, when the user chose one (malloc_arenas).
inline constexpr Setting<std::string> malloc_arena_max{"MALLOC_ARENA_MAX", SettingBytes::any,
                                                       parse_text};
//! The C library's tunables, which may choose the arena count too.
inline constexpr Setting<std::string> glibc_tunables{"GLIBC_TUNABLES", SettingBytes::any,
                                                     parse_text};
//! The terminal's name and where its description is looked for (terminfo).
inline constexpr Setting<std::string> term{"TERM", SettingBytes::any, parse_text};
inline constexpr Setting<std::string> terminfo{"TERMINFO", SettingBytes::any, parse_text};
inline constexpr Setting<std::string> terminfo_dirs{"TERMINFO_DIRS", SettingBytes::any, parse_text};
inline constexpr Setting<std::string> home{"HOME", SettingBytes::any, parse_text};
inline constexpr Setting<std::string> msyscon{"MSYSCON", SettingBytes::any, parse_text};
//! The engines' directory for a test's temporary files (testing::TempDir).
inline constexpr Setting<std::string> test_tmpdir{"TEST_TMPDIR", SettingBytes::any, parse_text};

// Set from outside by the engines that split a run across processes. Their
// bytes are taken as they are: a value that is not UTF-8 is a bad value, not
// an unset one, so a shard never silently runs the whole suite.

//! How many shards the run is split into, at least 1 (with `shard_index`).
inline constexpr Setting<std::size_t> total_shards{"TEST_TOTAL_SHARDS", SettingBytes::any,
                                                   parse_size};
//! Which shard this process runs, below `total_shards`.
inline constexpr Setting<std::size_t> shard_index{"TEST_SHARD_INDEX", SettingBytes::any,
                                                  parse_size};
//! A file to create or touch, telling the engine that sharding is understood.
inline constexpr Setting<std::string> shard_status_file{"TEST_SHARD_STATUS_FILE", SettingBytes::any,
                                                        parse_text};
//! A file that receives the run's JUnit document, whatever the report format.
inline constexpr Setting<std::string> xml_output_file{"XML_OUTPUT_FILE", SettingBytes::any,
                                                      parse_text};
//! The engine's test filter: a comma-separated list of filters, each taken as
//! a filter of the command line is; a list without a name filters nothing.
inline constexpr Setting<std::vector<std::string>> test_only{"TESTBRIDGE_TEST_ONLY",
                                                             SettingBytes::any, parse_name_list};

}  // namespace settings
}  // namespace qor
