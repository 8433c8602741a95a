// Colour in real runs: sequences from a fixture terminal description around
// each result word, none when colour is off or unavailable, and the end of a
// run whose colour capability cannot be expanded, with what it reported before.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.hpp"
#include "test_paths.hpp"

namespace {

using qor_test::ProcessOptions;
using qor_test::run_process;

// The tests run the fixture suite with a chosen TERM and --color value and search its output for
// raw escape sequences. SetUp compiles two terminal descriptions into a temporary database,
// terminal() builds the environment that points to it, and with() adds the colour choice to the
// arguments. The expected sequences therefore depend on the fixture descriptions. The last test
// forks a pseudo-terminal itself, because auto has to find a real terminal on standard output.
const std::vector<std::string> basics = {"basics", "--test-threads", "1"};

//! Runs of the fixture suite against a terminal database compiled by tic from the fixtures.
class ColourRun : public ::testing::Test {
  protected:
    // Runs before each test, so each has a database of its own. A fatal failure here keeps the
    // test body from running against a missing entry.
    void SetUp() override {
        for (const char* source : {"colour.src", "bad-setaf.src"}) {
            const auto tic = run_process(
                "/usr/bin/tic", {"-o", database_.path(),
                                 std::string(test_paths::fixtures_dir) + "/terminfo/" + source});
            ASSERT_EQ(tic.exit_code, 0) << tic.err;
        }
    }

    ProcessOptions terminal(std::optional<std::string> term) const {
        ProcessOptions options;
        // An entry without a value stands for a variable to unset. TERMINFO_DIRS is cleared so
        // that the caller's search path plays no part, and MSYSCON because it can switch on colour
        // without a terminal entry.
        options.environment = {{"TERM", std::move(term)},
                               {"TERMINFO", database_.path()},
                               {"TERMINFO_DIRS", std::nullopt},
                               {"MSYSCON", std::nullopt}};
        return options;
    }

    // The arguments are taken by value, so the shared basics list stays unchanged.
    static std::vector<std::string> with(std::vector<std::string> arguments, const char* colour) {
        arguments.insert(arguments.end(), {"--color", colour});
        return arguments;
    }

    qor_test::TempDir database_;
};

TEST_F(ColourRun, AlwaysColoursEachResultWord) {
    const auto run =
        run_process(test_paths::fixture_suite, with(basics, "always"), terminal("qor-colour"));

    // The run fails because basics_fails is among the selected tests, not because of the colour.
    EXPECT_EQ(run.exit_code, 101);
    // Each sequence encloses the result word alone: the test name before it and the newline after
    // the reset stay plain.
    for (const char* piece : {"test basics_fails ... \x1b[31mFAILED\x1b[0m\n",
                              "test basics_ignored ... \x1b[33mignored, shown as ignored\x1b[0m\n",
                              "test basics_passes ... \x1b[32mok\x1b[0m\n",
                              "\ntest result: \x1b[31mFAILED\x1b[0m. 1 passed;"}) {
        EXPECT_NE(run.out.find(piece), std::string::npos) << piece << "\nin:\n" << run.out;
    }
}

TEST_F(ColourRun, TerseFormatColoursItsCharacters) {
    const auto run =
        run_process(test_paths::fixture_suite, with({"basics_p", "basics_i", "-q"}, "always"),
                    terminal("qor-colour"));

    // Each character carries its own colour and reset, even when two results stand side by side.
    EXPECT_NE(run.out.find("\x1b[33mi\x1b[0m\x1b[32m.\x1b[0m"), std::string::npos) << run.out;
}

TEST_F(ColourRun, WritesNoSequenceWithoutColour) {
    // The last two cases ask for always and still expect plain text: without a usable terminal
    // entry there is no sequence to write.
    const struct {
        const char* what;
        const char* colour;
        ProcessOptions options;
    } cases[] = {
        {"never", "never", terminal("qor-colour")},
        {"auto on a pipe", "auto", terminal("qor-colour")},
        {"TERM unset", "always", terminal(std::nullopt)},
        {"no entry for TERM", "always", terminal("no-such-terminal")},
    };
    for (auto c : cases) {
        if (std::string(c.what) == "TERM unset")
            c.options.environment["TERM"] = std::nullopt;
        const auto run = run_process(test_paths::fixture_suite, with(basics, c.colour), c.options);
        EXPECT_EQ(run.exit_code, 101) << c.what;
        EXPECT_NE(run.out.find("test basics_passes ... ok\n"), std::string::npos) << c.what;
        // Searching for the bare escape byte covers the summary line as well as the result words.
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << c.what << "\n" << run.out;
    }
}

TEST_F(ColourRun, MinttyFallbackWithoutAnEntry) {
    // The same unknown TERM gives plain output in the test above, so the colour expected here can
    // only come from MSYSCON.
    ProcessOptions options = terminal("no-such-terminal");
    options.environment["MSYSCON"] = "mintty.exe";

    const auto run = run_process(test_paths::fixture_suite, with(basics, "always"), options);

    EXPECT_NE(run.out.find("test basics_passes ... \x1b[32mok\x1b[0m\n"), std::string::npos)
        << run.out;
}

TEST_F(ColourRun, FailedExpansionEndsTheRun) {
    const auto run =
        run_process(test_paths::fixture_suite, with(basics, "always"), terminal("qor-bad-setaf"));

    // A failing test also ends in 101, so the error text and the absent summary are what tell this
    // end of the run apart.
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_NE(run.err.find("error: "), std::string::npos) << run.err;
    EXPECT_NE(
        run.err.find("Custom { kind: InvalidData, error: \"unrecognized format option z\" }\n"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("test result"), std::string::npos) << run.out;
}

// The test's name was reported before its result word failed to be coloured:
// it reaches the output, ahead of the error, with both streams in one pipe.
TEST_F(ColourRun, FailedExpansionKeepsWhatWasReportedBefore) {
    // The shell receives the suite's path as $0 and the rest as $@. Joining the streams keeps the
    // order in which they were written, which two separate pipes would lose, and exec makes the
    // exit code the suite's own.
    const auto run = run_process("/bin/sh",
                                 {"-c", "exec \"$0\" \"$@\" 2>&1", test_paths::fixture_suite,
                                  "basics", "--test-threads", "1", "--color", "always"},
                                 terminal("qor-bad-setaf"));

    EXPECT_EQ(run.exit_code, 101);
    const std::size_t name = run.out.find("test basics_fails ... ");
    const std::size_t error = run.out.find("error: ");
    ASSERT_NE(name, std::string::npos) << run.out;
    ASSERT_NE(error, std::string::npos) << run.out;
    EXPECT_LT(name, error) << run.out;
}

TEST_F(ColourRun, AutoColoursOnATerminal) {
    const ProcessOptions options = terminal("qor-colour");
    int controller = -1;
    // The child gets the new terminal as its standard input, output and error; the parent reads
    // what it writes through controller.
    const pid_t child = ::forkpty(&controller, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (const auto& [name, value] : options.environment) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        ::execl(test_paths::fixture_suite, test_paths::fixture_suite, "basics_passes", "--color",
                "auto", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The output is drained before waitpid, since a child blocked on a full terminal buffer would
    // never exit.
    std::string out;
    char buffer[4096];
    ssize_t got = 0;
    // The terminal reports EIO once the child has exited and closed its side.
    while ((got = ::read(controller, buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(controller);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    // Only the passing test is selected, so 0 is expected; 127 would mean that execl failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The newline is left out of the expected text because a terminal by default turns it into a
    // carriage return and a newline.
    EXPECT_NE(out.find("test basics_passes ... \x1b[32mok\x1b[0m"), std::string::npos) << out;
}

}  // namespace
