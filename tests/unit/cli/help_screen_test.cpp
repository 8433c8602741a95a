// The help screen, byte for byte, and the layout of its option rows.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/help_layout.hpp"
#include "cli/help_screen.hpp"
#include "cli/option_table.hpp"
#include "test_paths.hpp"

namespace {

// Reads a fixture whole, in binary mode so that no newline translation can alter the bytes being
// compared. A file that cannot be opened is not reported here: nothing is inserted into the stream
// and the result is an empty string, which the caller has to check.
std::string fixture(const std::string& name) {
    std::ifstream file(std::string(test_paths::fixtures_dir) + "/cli/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(HelpScreen, MatchesTheExpectedScreenByteForByte) {
    const std::string expected = fixture("help_screen.txt");
    // A missing or unreadable fixture comes back empty, so the test stops here instead of showing
    // the whole screen as a difference.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(qor::help_screen("./hardware_e2e"), expected);
}

TEST(HelpScreen, UsageLineShowsTheProgramExactlyAsStarted) {
    for (const char* program :
         {"./hardware_e2e", "/opt/q760/bin/hardware_e2e", "", "dir with space/x"}) {
        const std::string screen = qor::help_screen(program);
        // Only the text before the first newline is compared, so a change to the option rows
        // cannot fail this test.
        EXPECT_EQ(screen.substr(0, screen.find('\n')),
                  "Usage: " + std::string(program) + " [OPTIONS] [FILTERS...]");
    }
}

TEST(HelpScreen, LeavesOutTheHiddenSpellingOfNoCapture) {
    const std::string screen = qor::help_screen("x");
    EXPECT_EQ(screen.find("--nocapture"), std::string::npos);
    // Without this check the test would also pass if the option vanished altogether. The two
    // searches are independent, since "--nocapture" does not occur inside "--no-capture".
    EXPECT_NE(screen.find("--no-capture"), std::string::npos);
}

// Builds a spec from just the parts the layout cases vary. The kind follows from the hint: an
// empty hint makes a flag, any other a value option. The id, stability and visibility are the same
// for every case. A letter of '\0' stands for no short form.
qor::OptionSpec option(char letter, std::string_view long_name, std::string_view hint,
                       std::string description) {
    return {qor::OptionId::list,
            letter,
            long_name,
            hint,
            hint.empty() ? qor::OptionKind::flag : qor::OptionKind::value,
            qor::Stability::stable,
            qor::HelpVisibility::shown,
            std::move(description)};
}

// The indent of a description line that does not share its line with the names.
const std::string column(24, ' ');

// Names take the first 24 columns and a description line holds up to 54 characters. "--list" ends
// at 8 + 6 = 14, so ten spaces fill it up; "--include-ignored" ends at 8 + 17 = 25, so its
// description moves to the next line. For wrapping, 49 + 1 + 4 = 54 stays whole while 49 + 1 + 5 =
// 55 breaks at the space. A word longer than the width is never split, and newlines inside a
// description still start a new line.
TEST(HelpRow, LaysOutNamesAndWrapsDescriptions) {
    const std::string word54(54, 'w');
    const std::string word55(55, 'w');
    const struct {
        const char* what;
        qor::OptionSpec option;
        std::string row;
    } cases[] = {
        {"short row is filled to column 24", option('\0', "list", "", "List"),
         "        --list          List\n"},
        {"letter with long name", option('h', "help", "", "Help"),
         "    -h, --help          Help\n"},
        {"letter alone keeps one space", option('Z', "", "unstable-options", "Flags"),
         "    -Z unstable-options Flags\n"},
        {"names reaching column 24 keep their space and break the line",
         option('\0', "include-ignored", "", "Run"),
         "        --include-ignored \n" + column + "Run\n"},
        {"long value hint breaks the line", option('\0', "test-threads", "n_threads", "Threads"),
         "        --test-threads n_threads\n" + column + "Threads\n"},
        {"54 characters fit", option('\0', "list", "", std::string(49, 'a') + " bbbb"),
         "        --list          " + std::string(49, 'a') + " bbbb\n"},
        {"55 characters wrap", option('\0', "list", "", std::string(49, 'a') + " bbbbb"),
         "        --list          " + std::string(49, 'a') + "\n" + column + "bbbbb\n"},
        {"an over-long word stands alone", option('\0', "list", "", "a " + word55 + " b"),
         "        --list          a\n" + column + word55 + "\n" + column + "b\n"},
        {"a word of exactly the width", option('\0', "list", "", word54 + " b"),
         "        --list          " + word54 + "\n" + column + "b\n"},
        {"runs of spaces collapse, blank lines drop, ends are trimmed",
         option('\0', "list", "", "\n  one   two\t three \n\n \nfour  \n"),
         "        --list          one two three\n" + column + "four\n"},
        {"empty description", option('\0', "list", "", ""), "        --list          \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qor::option_row(c.option), c.row);
    }
}

}  // namespace
