// The --gtest_ flags and GTEST_ variables, translated into the harness's
// own options and settings. Every other argument passes through unchanged.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing::detail {

//! What a command line with --gtest_ flags asks for, in the harness's terms.
struct CompatCommandLine {
    //! The harness's command line: the program name, the translated options,
    //! then every argument that is not a --gtest_ flag, in order.
    std::vector<std::string> arguments;
    //! The GoogleTest filter: --gtest_filter's value, else that of the test
    //! engines' TESTBRIDGE_TEST_ONLY, when either is given.
    std::optional<std::string> filter;
    //! --gtest_list_tests: print the listing instead of running.
    bool list_tests = false;
    //! --gtest_repeat: how many times to run (negative: until a run fails).
    long repeat = 1;
    //! --gtest_random_seed: the shuffle's seed, 0 when none is given.
    long random_seed = 0;
    //! --gtest_brief: only failures and the summary are shown.
    bool brief = false;
    //! --gtest_also_run_disabled_tests: disabled tests run too.
    bool runs_disabled = false;
    //! Environment settings to set before the run (name, value).
    std::vector<std::pair<std::string, std::string>> settings;
    //! Environment settings to remove before the run: those the filter took
    //! over, which the harness would otherwise read in its own terms.
    std::vector<std::string> removed_settings;
};

//! The translation, or an error line (without "error: ") naming what is wrong.
struct CommandLineTranslation {
    CompatCommandLine command_line;
    std::optional<std::string> error;
};

//! Translates `arguments` (program name first); `environment` reads a
//! variable (nothing when unset).
CommandLineTranslation translate_command_line(
    const std::vector<std::string>& arguments,
    const std::function<std::optional<std::string>(const char*)>& environment);

//! Whether `argument` is a --gtest_ (or -gtest_) flag.
bool is_compat_flag(const std::string& argument);

}  // namespace testing::detail
