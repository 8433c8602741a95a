/*
 * Carries a GoogleTest-style command line from InitGoogleTest to a harness run. InitGoogleTest
 * keeps a copy of the arguments and strips the layer's own flags from the caller's argv;
 * run_all_tests later translates the copy into settings and harness arguments, selects tests by
 * filter, and either lists them or registers and runs them. Settings go into the process
 * environment before tests are selected or run. Errors met on the way end the process through
 * fail_before_run.
 */
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compat_command_line.hpp"
#include "compat_listing.hpp"
#include "compat_registry.hpp"
#include "core/settings.hpp"
#include "gtest/gtest.h"
#include "name_filter.hpp"
#include "qor/run_suite.hpp"
#include "qor/test.hpp"
#include "run_facts.hpp"

namespace testing {
namespace {

// The command line InitGoogleTest was given, kept for RUN_ALL_TESTS: the two
// are separate calls of the API, with the caller's main between them.
std::vector<std::string>& kept_arguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

// Callers rely on this not returning: translated, for one, goes on to use the command line right
// after its error check.
[[noreturn]] void fail_before_run(const std::string& message) {
    std::fprintf(stderr, "error: %s\n", message.c_str());
    std::exit(101);
}

// Settings travel as environment variables, replacing values already there. Removals come second,
// so a name in both lists ends up unset.
void apply_settings(const detail::CompatCommandLine& command_line) {
    for (const auto& [name, value] : command_line.settings) {
        if (::setenv(name.c_str(), value.c_str(), 1) != 0)
            fail_before_run("cannot set " + name + ": " + std::strerror(errno));
    }
    for (const std::string& name : command_line.removed_settings) {
        if (::unsetenv(name.c_str()) != 0)
            fail_before_run("cannot remove " + name + ": " + std::strerror(errno));
    }
}

// The result points into the storage behind compat_tests(), so that storage must stay put while
// the selection is in use. Disabled tests are kept here; run_all_tests sorts them out.
std::vector<const detail::RegisteredTest*> selected_tests(
    const detail::CompatCommandLine& command_line) {
    std::vector<const detail::RegisteredTest*> selected;
    const detail::NameFilter filter(command_line.filter.value_or("*"));
    for (const detail::RegisteredTest& test : detail::compat_tests()) {
        // Each test is offered under two spellings, the one from dotted_name and Suite::Name, so a
        // pattern may be written for either.
        if (filter.passes({detail::dotted_name(test), test.suite + "::" + test.name}))
            selected.push_back(&test);
    }
    return selected;
}

// A seed for a run that names none, from the clock: 1 to 99999, as the
// seed flag takes.
long drawn_seed() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // The remainder is 0 to 99998, and adding 1 keeps the seed off 0, which translated_with_seed
    // reads as no seed. For example, 1000000 ms leaves 10 and gives seed 11.
    return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() % 99999 + 1;
}

detail::CompatCommandLine translated(const std::vector<std::string>& arguments) {
    const detail::CommandLineTranslation translation = detail::translate_command_line(
        arguments,
        [](const char* name) { return qor::environment_text(name, qor::SettingBytes::any); });
    if (translation.error)
        fail_before_run(*translation.error);
    return translation.command_line;
}

// The run's command line with a seed: one that names none gets a drawn one,
// so that a shuffled run's order is the one the seed the tests see gives.
detail::CompatCommandLine translated_with_seed(std::vector<std::string> arguments) {
    detail::CompatCommandLine command_line = translated(arguments);
    if (command_line.random_seed != 0)
        return command_line;
    // The drawn seed goes in as a flag and the whole line is translated again, so that everything
    // the translation derives from the seed agrees with it.
    arguments.push_back("--gtest_random_seed=" + std::to_string(drawn_seed()));
    return translated(arguments);
}

void print_listing(const std::string& listing) {
    // stdout may be buffered, so a write error can show only at the flush; both results are
    // checked.
    if (std::fwrite(listing.data(), 1, listing.size(), stdout) != listing.size() ||
        std::fflush(stdout) != 0)
        fail_before_run(std::string("io error when listing tests: ") + std::strerror(errno));
}

// Each repetition of a repeated run is headed by its number.
void announce_repetition(long iteration) {
    const std::string line =
        "\nRepeating all tests (iteration " + std::to_string(iteration) + ") . . .\n\n";
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0)
        fail_before_run(std::string("io error when running tests: ") + std::strerror(errno));
}

}  // namespace

void InitGoogleTest(int* argc, char** argv) {
    // Copied before the loop below overwrites argv, because the run still needs the flags removed
    // there.
    kept_arguments() = qor::process_arguments(*argc, argv);
    int kept = 0;
    for (int i = 0; i < *argc; ++i) {
        // Compacts argv in place; kept never passes i, so no unread entry is overwritten. The
        // program name at index 0 stays whatever it looks like. With a flag at index 1 of three
        // arguments, entries 0 and 2 remain and argc becomes 2.
        if (i == 0 || !detail::is_compat_flag(argv[i]))
            argv[kept++] = argv[i];
    }
    // Restores the null that ends argv after it was shortened; at full length the caller's own
    // terminator still stands.
    if (kept < *argc)
        argv[kept] = nullptr;
    *argc = kept;
}

void InitGoogleTest() {
    kept_arguments().clear();
}

int detail::run_all_tests() {
    std::vector<std::string> arguments = kept_arguments();
    // Without kept arguments, glibc's name for the running program fills the place of argv[0].
    if (arguments.empty())
        arguments.emplace_back(program_invocation_name);
    const CompatCommandLine command_line = translated_with_seed(std::move(arguments));
    apply_settings(command_line);
    const std::vector<const RegisteredTest*> selected = selected_tests(command_line);
    if (command_line.list_tests) {
        print_listing(compat_listing(selected));
        return 0;
    }
    std::vector<const RegisteredTest*> to_run;
    for (const RegisteredTest* test : selected) {
        // Selected tests are registered even when disabled; to_run, which feeds the counts, takes
        // a disabled one only when the command line runs them. Registration stays outside the
        // repeat loop so that each test is registered once.
        qor::register_test(harness_test(*test));
        if (!is_disabled(*test) || command_line.runs_disabled)
            to_run.push_back(test);
    }
    // Must come before the first run, as the tests' threads read these facts without a lock.
    set_run_facts(compat_tests(), to_run, static_cast<int>(command_line.random_seed));
    std::vector<std::string> harness_arguments = command_line.arguments;
    std::vector<char*> argv;
    // The pointers refer to the strings' own buffers, so harness_arguments must not change or go
    // away while argv is in use.
    for (std::string& argument : harness_arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(harness_arguments.size());
    // Each run that fails ends the process; one that passes returns.
    for (long run = 0; command_line.repeat < 0 || run < command_line.repeat; ++run) {
        // A negative repeat goes on until a run fails, and 0 runs nothing and returns 0. Counting
        // starts at 0, so the first heading says iteration 1.
        if (command_line.repeat != 1 && !command_line.brief)
            announce_repetition(run + 1);
        qor::run_registered_tests(argc, argv.data());
    }
    return 0;
}

}  // namespace testing
