// Finding a terminal's description: the directories searched, the file names
// tried, and the fallback for mintty.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "terminfo/colour_sequences.hpp"
#include "terminfo/terminfo_search.hpp"
#include "terminfo_fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using qor::TerminfoEnvironment;

// Follows the way from environment variables to a terminal description. description_directories()
// lists where to look, find_description() returns the first existing file for a name, and
// terminal_description() decodes that file or falls back to the description for mintty. The tests
// take these steps in that order, with small databases in temporary directories. The list below is
// the expected tail of the search whenever TERMINFO_DIRS does not replace it.
const std::vector<std::string> system_directories = {
    "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/boot/system/data/terminfo"};

// The argument is taken by value, so the function extends its own copy and returns that.
std::vector<std::string> with_system(std::vector<std::string> first) {
    first.insert(first.end(), system_directories.begin(), system_directories.end());
    return first;
}

TEST(TerminfoSearch, ListsDirectoriesInOrder) {
    const std::string usr = "/usr/share/terminfo";
    // An empty part of TERMINFO_DIRS stands for /usr/share/terminfo: ":/a::/b:" has four colons
    // and so five parts, of which the first, third and fifth are empty. An empty value counts as
    // one empty part. If the variable is not UTF-8 it is ignored, and home and the system
    // directories come back, whereas TERMINFO keeps such bytes.
    const struct {
        const char* what;
        TerminfoEnvironment environment;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing set", {}, system_directories},
        {"home", {.home = "/home/q"}, with_system({"/home/q/.terminfo"})},
        {"TERMINFO first", {.terminfo = "/t", .home = "/h"}, with_system({"/t", "/h/.terminfo"})},
        {"TERMINFO of any bytes", {.terminfo = "/t\xff"}, with_system({"/t\xff"})},
        {"TERMINFO_DIRS replaces home and system",
         {.terminfo = "/t", .terminfo_dirs = "/a:/b", .home = "/h"},
         {"/t", "/a", "/b"}},
        {"empty TERMINFO_DIRS", {.terminfo = "/t", .terminfo_dirs = "", .home = "/h"}, {"/t", usr}},
        {"empty parts", {.terminfo_dirs = ":/a::/b:"}, {usr, "/a", usr, "/b", usr}},
        {"TERMINFO_DIRS not UTF-8",
         {.terminfo_dirs = "/a\xff", .home = "/h"},
         with_system({"/h/.terminfo"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qor::description_directories(c.environment), c.expected) << c.what;
    }
}

//! A database directory holding empty files at the given relative paths.
std::string database_with(const qor_test::TempDir& root, const std::string& name,
                          std::initializer_list<std::string> files) {
    const std::string directory = root.file(name);
    for (const std::string& file : files) {
        // Opening a stream creates the file but not its directories, so the parent has to exist
        // first.
        fs::create_directories(fs::path(directory + "/" + file).parent_path());
        std::ofstream(directory + "/" + file);
    }
    // Covers an empty list of files, for which the loop creates nothing; an existing directory is
    // no error.
    fs::create_directories(directory);
    return directory;
}

// The files are empty, which is enough because the search asks whether a file exists and does not
// decode it.
TEST(TerminfoSearch, FindsTheFirstExistingFile) {
    qor_test::TempDir root;
    const std::string letter = database_with(root, "letter", {"x/xqor", "q/qor"});
    // 78 is the hexadecimal code of x. The letter in the other two names is U+00E9, stored as the
    // bytes c3 a9; both directories exist, and the one named after the code point, e9, must be
    // chosen.
    const std::string hex =
        database_with(root, "hex", {"78/xqor", "c3a9/\xc3\xa9qor", "e9/\xc3\xa9qor"});
    const std::string both = database_with(root, "both", {"x/xqor", "78/xqor"});
    const std::string missing = root.file("missing");

    // The order of directories outweighs the form of the subdirectory: with hex before letter,
    // 78/xqor wins although letter has x/xqor.
    const struct {
        const char* what;
        std::string name;
        std::string dirs;
        std::optional<std::string> expected;
    } cases[] = {
        {"first-letter subdirectory", "xqor", letter, letter + "/x/xqor"},
        {"hexadecimal subdirectory", "xqor", hex, hex + "/78/xqor"},
        {"letter before hexadecimal", "xqor", both, both + "/x/xqor"},
        {"earlier directory wins", "xqor", hex + ":" + letter, hex + "/78/xqor"},
        {"missing directories are skipped", "xqor", missing + ":" + letter, letter + "/x/xqor"},
        {"code point, not byte, in hexadecimal", "\xc3\xa9qor", hex, hex + "/e9/\xc3\xa9qor"},
        {"no such entry", "nothing", letter + ":" + hex, std::nullopt},
        {"empty name", "", letter, std::nullopt},
        {"name not UTF-8", "\xffqor", letter, std::nullopt},
    };
    for (const auto& c : cases) {
        // Setting TERMINFO_DIRS keeps home and the system directories out of the search, so
        // entries installed on the machine cannot change the result.
        EXPECT_EQ(qor::find_description(c.name, {.terminfo_dirs = c.dirs}), c.expected) << c.what;
    }
}

TEST(TerminalDescription, UsesTheEntryElseTheMinttyFallback) {
    qor_test::TempDir root;
    const std::string database = root.file("db");
    qor_test::compile_terminfo("colour.src", database);
    // tic files the alias xqor under x. After the rename that name can be reached only through the
    // hexadecimal directory.
    fs::rename(database + "/x", database + "/78");  // "xqor" only under "78"
    // This qor-colour file exists but is empty, so the search finds it and decoding then fails
    // inside the header.
    const std::string unusable = database_with(root, "unusable", {"q/qor-colour"});

    const qor::TerminalDescription mintty = qor::mintty_fallback_description();
    // Names of nullopt mean that no description is expected. The fallback needs a TERM that is set
    // and valid UTF-8, and MSYSCON equal to "mintty.exe"; "mintty" is not enough. The first file
    // found is final: with the unusable directory in front, the good entry behind it is not tried.
    const struct {
        const char* what;
        TerminfoEnvironment environment;
        std::optional<std::vector<std::string>> names;
    } cases[] = {
        {"entry found",
         {.term = "qor-colour", .terminfo = database},
         std::vector<std::string>{"qor-colour", "xqor", "terminal with eight colours"}},
        {"entry under the hexadecimal directory",
         {.term = "xqor", .terminfo = database},
         std::vector<std::string>{"qor-colour", "xqor", "terminal with eight colours"}},
        {"entry preferred to mintty",
         {.term = "qor-colour", .terminfo = database, .msyscon = "mintty.exe"},
         std::vector<std::string>{"qor-colour", "xqor", "terminal with eight colours"}},
        {"TERM unset", {.terminfo = database}, std::nullopt},
        {"TERM unset under mintty", {.terminfo = database, .msyscon = "mintty.exe"}, std::nullopt},
        {"TERM not UTF-8 under mintty", {.term = "q\xff", .msyscon = "mintty.exe"}, std::nullopt},
        {"no entry", {.term = "unknown", .terminfo_dirs = database}, std::nullopt},
        {"no entry under mintty",
         {.term = "unknown", .terminfo_dirs = database, .msyscon = "mintty.exe"},
         mintty.names},
        {"unusable entry under mintty",
         {.term = "qor-colour",
          .terminfo_dirs = unusable + ":" + database,
          .msyscon = "mintty.exe"},
         mintty.names},
        {"unusable entry stops the search",
         {.term = "qor-colour", .terminfo_dirs = unusable + ":" + database},
         std::nullopt},
        {"another MSYSCON",
         {.term = "unknown", .terminfo_dirs = database, .msyscon = "mintty"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<qor::TerminalDescription> description =
            qor::terminal_description(c.environment);
        // Past this check both optionals agree, so c.names holds a value whenever the block below
        // dereferences it.
        ASSERT_EQ(description.has_value(), c.names.has_value()) << c.what;
        if (description) {
            EXPECT_EQ(description->names, *c.names) << c.what;
        }
    }
}

}  // namespace
