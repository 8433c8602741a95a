// Reading compiled terminal descriptions: files from tic, and hand-made files
// for each rule a file can break.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "terminfo/terminfo_names.hpp"
#include "terminfo/terminfo_reader.hpp"
#include "terminfo_fixtures.hpp"

namespace qor {

// Checks how compiled terminal descriptions are turned into named flags, numbers and strings, and
// which files are refused. read_description() is given paths, to entries made by tic or written by
// the tests, while decode_description() is given bytes built with CompiledEntry, where a single
// field can be made wrong. The hand-made cases start from entry_with_colours() or from a default
// CompiledEntry. When a comparison fails, GoogleTest prints both descriptions through PrintTo,
// which it finds by argument-dependent lookup, so the function has to stay in the namespace of
// TerminalDescription.
void PrintTo(const TerminalDescription& description, std::ostream* out) {
    *out << "names:";
    for (const auto& name : description.names)
        *out << " " << name;
    *out << "; flags:";
    for (const auto& flag : description.flags)
        *out << " " << flag;
    *out << "; numbers:";
    for (const auto& [name, value] : description.numbers)
        *out << " " << name << "=" << value;
    *out << "; strings:";
    // PrintToString quotes the value and escapes control bytes, so a failure message shows \x1B as
    // text and does not send the sequence to the terminal.
    for (const auto& [name, value] : description.strings)
        *out << " " << name << "=" << testing::PrintToString(value);
}

}  // namespace qor

namespace {

using qor::TerminalDescription;
using qor_test::CompiledEntry;

// The index of a capability in its standard list, which is also its place in the compiled file. An
// unknown name gives N, one past the end, so callers must pass a name that is in the list.
template <std::size_t N>
std::uint16_t position(const std::array<std::string_view, N>& names, std::string_view name) {
    return static_cast<std::uint16_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

// The stream closes at the end of the statement, so the file is complete when the caller hands its
// path to tic or the reader.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(TerminfoReader, ReadsAnEntryCompiledByTic) {
    qor_test::TempDir database;
    qor_test::compile_terminfo("colour.src", database.path());

    // tic files an entry in a subdirectory named after the first letter of its name, here q.
    const auto description = qor::read_description(database.file("q/qor-colour"));

    ASSERT_TRUE(description.ok()) << description.error().describe();
    // The strings are stored as written, with %p1%d still in them; the reader does not expand
    // parameters.
    const TerminalDescription expected{
        .names = {"qor-colour", "xqor", "terminal with eight colours"},
        .flags = {"am"},
        .numbers = {{"colors", 8}, {"cols", 80}, {"pairs", 64}},
        .strings = {{"bold", "\x1b[1m"},
                    {"op", "\x1b[39;49m"},
                    {"setab", "\x1b[4%p1%dm"},
                    {"setaf", "\x1b[3%p1%dm"},
                    {"sgr0", "\x1b[0m"}},
    };
    EXPECT_EQ(*description, expected);
}

TEST(TerminfoReader, ReadsThe32BitNumberFormat) {
    qor_test::TempDir database;
    qor_test::compile_terminfo("direct.src", database.path());
    const std::string path = database.file("q/qor-direct");
    // The number 01036 is 0x021e and is stored low byte first. The check makes sure that tic
    // really chose the 4-byte format, as otherwise this test would only repeat the 16-bit one.
    ASSERT_EQ(qor_test::read_file(path).substr(0, 2), "\x1e\x02");  // magic 01036

    const auto description = qor::read_description(path);

    ASSERT_TRUE(description.ok()) << description.error().describe();
    // 0x1000000 is 16777216 and needs 25 bits, so a reader that took 2 bytes per number could not
    // return it.
    EXPECT_EQ(description.value().numbers, (std::map<std::string, std::uint32_t, std::less<>>{
                                               {"colors", 0x1000000}, {"cols", 132}}));
    EXPECT_EQ(description.value().strings.at("setaf"), "\x1b[38;5;%p1%dm");
}

// Every capability tic stores must land under its own name: a source sets
// each one to a value derived from its position in the standard lists.
TEST(TerminfoReader, NamesEveryStandardCapabilityByItsPosition) {
    // Names matched here are left out of both the source and the expected description. They still
    // take up a position in the lists, which is why the loops below number the full lists and not
    // the names they keep.
    const auto is_termcap_only = [](std::string_view name) {
        return name.starts_with("OT") || name == "meml" || name == "memu" || name == "box1";
    };
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Writes the index as two base-52 digits: 53 is 1 * 52 + 1 and gives "BB". Each index below
    // 2704 gets its own pair, so a string read from a neighbouring position shows up as a wrong
    // value. Letters also need no escaping in a tic source.
    const auto value_of = [&](std::size_t i) {
        return std::string{letters[i / letters.size()], letters[i % letters.size()]};
    };
    TerminalDescription expected{.names = {"qor-all", "every capability"}};
    std::string source = "qor-all|every capability,\n";
    for (std::string_view name : qor::boolean_capability_names) {
        if (is_termcap_only(name))
            continue;
        source += "\t" + std::string(name) + ",\n";
        expected.flags.emplace(name);
    }
    // The value is the position plus one, so the first number is 1 and a list shifted by one place
    // changes each value.
    for (std::size_t i = 0; i < qor::number_capability_names.size(); ++i) {
        const std::string_view name = qor::number_capability_names[i];
        if (is_termcap_only(name))
            continue;
        source += "\t" + std::string(name) + "#" + std::to_string(i + 1) + ",\n";
        expected.numbers.emplace(name, static_cast<std::uint32_t>(i + 1));
    }
    for (std::size_t i = 0; i < qor::string_capability_names.size(); ++i) {
        const std::string_view name = qor::string_capability_names[i];
        if (is_termcap_only(name))
            continue;
        source += "\t" + std::string(name) + "=" + value_of(i) + ",\n";
        expected.strings.emplace(name, value_of(i));
    }
    qor_test::TempDir database;
    write_file(database.file("all.src"), source);
    // tic is run directly because compile_terminfo() takes its sources from the fixtures
    // directory, and this one was generated in the temporary directory.
    const auto tic =
        qor_test::run_process("/usr/bin/tic", {"-o", database.path(), database.file("all.src")});
    ASSERT_EQ(tic.exit_code, 0) << tic.err;

    const auto description = qor::read_description(database.file("q/qor-all"));

    ASSERT_TRUE(description.ok()) << description.error().describe();
    EXPECT_EQ(*description, expected);
}

// A small valid entry that the tests below copy and change. Its names take 21 bytes with the
// terminator and its booleans 3, an even sum, so bytes() adds no padding before the numbers.
CompiledEntry entry_with_colours() {
    CompiledEntry entry;
    entry.booleans = {1, 0, 2};  // only the value 1 means present
    // 65535 is -1 in 16 bits and means absent. The index of colors must be below 14 for the
    // assignment that follows.
    entry.numbers.assign(14, 65535);
    entry.numbers[position(qor::number_capability_names, "colors")] = 8;
    // The list stops right after setaf, the last string used here, and sgr0 comes earlier in the
    // standard order. Unset offsets are 65535, absent.
    entry.offsets.assign(position(qor::string_capability_names, "setaf") + 1, 65535);
    entry.offsets[position(qor::string_capability_names, "setaf")] = 0;
    // 65534 is -2 in 16 bits, a cancelled string. Unlike an absent one it stays in the
    // description, as an empty string.
    entry.offsets[position(qor::string_capability_names, "sgr0")] = 65534;
    // The length is given because the constructor without it would stop at the zero byte: nine
    // bytes of sequence and the terminator make 10.
    entry.table = std::string("\x1b[3%p1%dm\0", 10);
    return entry;
}

TEST(TerminfoReader, DecodesHandMadeEntries) {
    const TerminalDescription with_colours{
        .names = {"hand", "hand-made entry"},
        .flags = {"bw"},
        .numbers = {{"colors", 8}},
        .strings = {{"setaf", "\x1b[3%p1%dm"}, {"sgr0", ""}},
    };
    CompiledEntry wide = entry_with_colours();
    // The magic number makes bytes() write each number in 4 bytes. Those not set below are still
    // 65535, and since the expected description is unchanged, that value has to read as absent in
    // this format too.
    wide.magic = 01036;
    wide.numbers[0] = 0xffffffff;  // -1: absent
    wide.numbers[1] = 0xfffffffe;  // -2: cancelled
    CompiledEntry minus_one_sizes;
    // The names size is left alone, because a names section of size -1 is refused as empty.
    minus_one_sizes.boolean_count = minus_one_sizes.number_count = -1;
    minus_one_sizes.string_count = minus_one_sizes.table_size = -1;
    CompiledEntry single_name;
    single_name.names = "x";  // odd names size and no booleans: no padding
    // In the 2-byte format 65534 is kept as a number, although the same value as a string offset
    // means cancelled.
    CompiledEntry legacy_65534 = entry_with_colours();
    legacy_65534.numbers[0] = 65534;

    const struct {
        const char* what;
        std::string bytes;
        TerminalDescription expected;
    } cases[] = {
        {"16-bit numbers", entry_with_colours().bytes(), with_colours},
        {"32-bit numbers", wide.bytes(), with_colours},
        {"sizes of -1 count as 0", minus_one_sizes.bytes(), {.names = {"hand", "hand-made entry"}}},
        {"one name", single_name.bytes(), {.names = {"x"}}},
        {"extended part after the table",
         entry_with_colours().bytes() + std::string("\x01\x00\x02\x00", 4), with_colours},
        {"65534 is a number in the 16-bit format", legacy_65534.bytes(),
         [&] {
             // Number 0 of the standard list is cols, so the changed entry adds that one value to
             // the usual description.
             TerminalDescription d = with_colours;
             d.numbers.emplace("cols", 65534);
             return d;
         }()},
    };
    for (const auto& c : cases) {
        const auto description = qor::decode_description(c.bytes);
        ASSERT_TRUE(description.ok()) << c.what << ": " << description.error().describe();
        EXPECT_EQ(*description, c.expected) << c.what;
    }
}

TEST(TerminfoReader, RejectsFilesThatBreakTheFormat) {
    // Each call starts from a fresh entry, so a case differs from the valid one by its own change
    // and nothing from the case before.
    const auto changed = [](auto change) {
        CompiledEntry entry = entry_with_colours();
        change(entry);
        return entry.bytes();
    };
    const std::string valid = entry_with_colours().bytes();
    // The section starts are counted back from the end of the valid file: 10 bytes of table, 2 for
    // each offset, then 14 numbers of 2 bytes.
    const std::size_t table_start = valid.size() - 10;
    const std::size_t offsets_start = table_start - entry_with_colours().offsets.size() * 2;
    const std::size_t numbers_start = offsets_start - 14 * 2;

    // The cuts fall inside a section: 11 bytes is one short of the 12-byte header, 12 + 21 + 2
    // leaves two of three booleans, and numbers_start + 27 is one short of the 28 bytes of
    // numbers. Offset 10 equals the table size, which makes it the first position outside it.
    // Counts of 45, 40 and 415 are one more than the standard lists hold.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"bad magic", changed([](auto& e) { e.magic = 0433; }), "unknown magic number"},
        {"byte-swapped magic", changed([](auto& e) { e.magic = 0x1a01; }), "unknown magic number"},
        {"45 booleans", changed([](auto& e) { e.booleans.assign(45, 0); }), "too many booleans"},
        {"40 numbers", changed([](auto& e) { e.numbers.assign(40, 1); }), "too many numbers"},
        {"415 strings", changed([](auto& e) { e.offsets.assign(415, 65535); }), "too many strings"},
        {"names size 0", changed([](auto& e) { e.names_size = 0; }), "empty names section"},
        {"names size -1", changed([](auto& e) { e.names_size = -1; }), "empty names section"},
        {"names size -2", changed([](auto& e) { e.names_size = -2; }),
         "negative size of the names section"},
        {"booleans count -5", changed([](auto& e) { e.boolean_count = -5; }),
         "negative size of the booleans section"},
        {"string table size -32768", changed([](auto& e) { e.table_size = -32768; }),
         "negative size of the string table"},
        {"names without terminator", changed([](auto& e) { e.names_size = 5; }),
         "names section without terminator"},
        {"names not UTF-8", changed([](auto& e) { e.names = "bad\xff"; }),
         "names are not valid UTF-8"},
        {"empty file", "", "file ends inside the header"},
        {"cut in the header", valid.substr(0, 11), "file ends inside the header"},
        {"cut in the names", valid.substr(0, 14), "file ends inside the names section"},
        {"cut in the booleans", valid.substr(0, 12 + 21 + 2),
         "file ends inside the booleans section"},
        {"cut in the numbers", valid.substr(0, numbers_start + 27),
         "file ends inside the numbers section"},
        {"cut in the string offsets", valid.substr(0, offsets_start + 1),
         "file ends inside the string offsets section"},
        {"string table shorter than declared", valid.substr(0, table_start + 9),
         "file ends inside the string table"},
        {"offset beyond the table",
         changed([](auto& e) { e.offsets[position(qor::string_capability_names, "setaf")] = 10; }),
         "string offset beyond the string table"},
        {"offset far beyond the table", changed([](auto& e) {
             // 65533 is the largest offset without a special meaning, as 65534 and 65535 stand for
             // cancelled and absent.
             e.offsets[position(qor::string_capability_names, "setaf")] = 65533;
         }),
         "string offset beyond the string table"},
        {"string without terminator", changed([](auto& e) { e.table.back() = 'm'; }),
         "string without terminator"},
    };
    for (const auto& c : cases) {
        const auto description = qor::decode_description(c.bytes);
        ASSERT_FALSE(description.ok()) << c.what;
        // Each broken file has the same error kind, InvalidData, and differs in the reason, so the
        // comparison covers the whole description of the error.
        EXPECT_EQ(description.error().describe(),
                  std::string("Custom { kind: InvalidData, error: \"") + c.reason + "\" }")
            << c.what;
    }
}

TEST(TerminfoReader, ReadsFilesLargerThanItsBuffer) {
    CompiledEntry entry = entry_with_colours();
    // Offset 10 is the first byte after the terminator of the setaf string, which is where the
    // next line appends the long value.
    entry.offsets[position(qor::string_capability_names, "sgr0")] = 10;
    entry.table += std::string(20000, 's') + '\0';
    qor_test::TempDir dir;
    write_file(dir.file("large"), entry.bytes());

    const auto description = qor::read_description(dir.file("large"));

    ASSERT_TRUE(description.ok()) << description.error().describe();
    EXPECT_EQ(description.value().strings.at("sgr0"), std::string(20000, 's'));
    // Decoding the same bytes from memory gives the reference, so a block lost or repeated while
    // reading the file would show as a difference.
    EXPECT_EQ(*description, *qor::decode_description(entry.bytes()));
}

TEST(TerminfoReader, ReportsFilesThatCannotBeRead) {
    qor_test::TempDir dir;
    // A FIFO without a writer blocks an ordinary open for reading, so a reader that opened it that
    // way would hang the test and not fail it.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);

    const auto missing = qor::read_description(dir.file("missing"));
    const auto directory = qor::read_description(dir.path());
    const auto fifo = qor::read_description(dir.file("fifo"));  // must not wait for a writer

    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind(), "NotFound");
    ASSERT_FALSE(directory.ok());
    EXPECT_EQ(directory.error().message(), "not a regular file");
    ASSERT_FALSE(fifo.ok());
    EXPECT_EQ(fifo.error().message(), "not a regular file");
}

}  // namespace
