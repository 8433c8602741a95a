// Class names, CDATA sections and XML-safe text of the JUnit document.
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "report/junit_text.hpp"

namespace {

// Checks the text helpers behind the JUnit document: dividing a test name into class and test name
// by kind, wrapping text in CDATA sections, and replacing characters that XML cannot hold. Tables
// of inputs and exact expected bytes pin down the functions that return strings. The streaming
// writer is then measured against those functions: the pieces it hands to its callback, joined
// together, must equal to_cdata applied to the xml_character_data of the same text. Both streaming
// tests draw their input from large_texts.
qor::TestMeta meta(std::string name, qor::TestKind kind) {
    qor::TestMeta meta;
    meta.name = std::move(name);
    meta.kind = kind;
    return meta;
}

// A unit name divides at its last "::", so tiles::map::round_trips gives tiles::map and
// round_trips, and a name without one goes under "root". A doc name divides at its first " - "
// with outer spaces trimmed, and falls back to "doc". Integration and other names stay whole, even
// when they contain "::".
TEST(SplitClassName, DependsOnTheTestKind) {
    using qor::TestKind;
    const struct {
        const char* name;
        TestKind kind;
        const char* class_name;
        const char* test_name;
    } cases[] = {
        {"generated_host_exchange_graph_runs_end_to_end", TestKind::integration, "integration",
         "generated_host_exchange_graph_runs_end_to_end"},
        {"a::b", TestKind::integration, "integration", "a::b"},
        {"tiles::map::round_trips", TestKind::unit, "tiles::map", "round_trips"},
        {"tiles::round_trips", TestKind::unit, "tiles", "round_trips"},
        {"round_trips", TestKind::unit, "root", "round_trips"},
        {" include/tile.hpp - Tile::Tile (line 4) ", TestKind::doc, "include/tile.hpp",
         "Tile::Tile (line 4)"},
        {"src/tile.cpp - a - b", TestKind::doc, "src/tile.cpp", "a - b"},
        {" lonely ", TestKind::doc, "doc", "lonely"},
        {"whatever::it::is", TestKind::other, "unknown", "whatever::it::is"},
    };
    for (const auto& c : cases) {
        const auto [class_name, test_name] = qor::split_class_name(meta(c.name, c.kind));
        EXPECT_EQ(class_name, c.class_name) << c.name;
        EXPECT_EQ(test_name, c.test_name) << c.name;
    }
}

// A line feed closes the section and stands outside it as a character reference. Neighbouring line
// feeds share one gap, so "a\n\nb" gets no empty section between them, while text that starts or
// ends with one gets an empty section at that edge. "]]>" is cut after "]]" and "<?" after "<", so
// neither appears whole within a section.
TEST(ToCdata, KeepsLineFeedsAndMarkupOutOfTheSections) {
    const struct {
        const char* text;
        const char* cdata;
    } cases[] = {
        {"", "<![CDATA[]]>"},
        {"abc", "<![CDATA[abc]]>"},
        {"a\nb", "<![CDATA[a]]>&#xA;<![CDATA[b]]>"},
        {"abc\n", "<![CDATA[abc]]>&#xA;<![CDATA[]]>"},
        {"\nabc", "<![CDATA[]]>&#xA;<![CDATA[abc]]>"},
        {"a\n\nb", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
        {"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
        {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
        {"a\r\tb", "<![CDATA[a\r\tb]]>"},
        {"\n\n", "<![CDATA[]]>&#xA;&#xA;<![CDATA[]]>"},
        // Markup of sections in the text is text like any other.
        {"a<![CDATA[\nb", "<![CDATA[a<![CDATA[]]>&#xA;<![CDATA[b]]>"},
        {"<![CDATA[]]>", "<![CDATA[<![CDATA[]]]]><![CDATA[>]]>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qor::to_cdata(c.text), c.cdata) << c.text;
}

// Text over the piece size, with markup, line feeds and invalid bytes at and
// around the places where pieces are cut.
std::vector<std::string> large_texts() {
    const std::size_t piece = std::size_t{64} << 10;
    std::vector<std::string> texts;
    std::string lines;
    // Each round adds a section end marker, a processing instruction, a stray byte, a cut-off
    // three-byte character and two line feeds, until the text is at least 196608 bytes long.
    while (lines.size() < 3 * piece)
        lines += "line ]]> and <?pi?> \xff\xe2\x82 end\n\n";
    texts.push_back(lines);
    texts.push_back("\n" + lines + "tail");
    for (const std::string_view around : {"]]>", "<?", "\xe2\x82\xac", "\xf0\x9f", "]]]]>"}) {
        // The prefix runs from 65532 to 65537 bytes, which moves each marker across offset 65536.
        // With 65534 bytes before "]]>", for example, the brackets are the last two bytes before
        // that offset and ">" is the first one after it.
        for (std::size_t before = piece - 4; before <= piece + 1; ++before) {
            std::string one_line(before, 'a');
            one_line += around;
            one_line += std::string(piece, 'b');
            texts.push_back(one_line);
        }
    }
    return texts;
}

TEST(WriteXmlCdata, WritesInPiecesWhatToCdataMakesOfTheXmlText) {
    for (const std::string& text : large_texts()) {
        std::string written;
        std::size_t pieces = 0;
        ASSERT_TRUE(qor::write_xml_cdata(text, [&](std::string_view piece) -> qor::IoStatus {
                        written += piece;
                        ++pieces;
                        return {};
                    }).ok());
        // Invalid bytes are replaced before the sections are formed, and a replacement takes three
        // bytes where a stray byte took one, so offsets in the output drift from those in the
        // input.
        EXPECT_EQ(written, qor::to_cdata(qor::xml_character_data(text))) << text.size();
        // Without this a writer that built the whole document and passed it on in one call would
        // also succeed.
        EXPECT_GT(pieces, 2u) << text.size();
    }
}

TEST(WriteXmlCdata, StopsAtTheFirstWriteError) {
    std::size_t calls = 0;
    const qor::IoStatus status =
        qor::write_xml_cdata(large_texts().front(), [&](std::string_view) -> qor::IoStatus {
            ++calls;
            return qor::IoError::os(EPIPE);
        });
    ASSERT_FALSE(status.ok());
    // The text is long enough for several pieces, so a single call shows that none is offered
    // after the error.
    EXPECT_EQ(calls, 1u);
}

TEST(XmlText, ReplacesWhatXmlCannotHoldAndKeepsEverythingElse) {
    const struct {
        // A std::string rather than a pointer, because the case with an embedded NUL needs its
        // explicit length of 4 to keep the last byte.
        std::string bytes;
        const char* character_data;
        const char* attribute_value;
    } cases[] = {
        {"plain_name_1", "plain_name_1", "plain_name_1"},
        {"a\tb\nc\rd", "a\tb\nc\rd", "a&#x9;b&#xA;c&#xD;d"},
        {"<a href=\"x\">&amp;</a>", "<a href=\"x\">&amp;</a>",
         "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;"},
        {"\x1b[31mred\x1b[0m", "\xef\xbf\xbd[31mred\xef\xbf\xbd[0m",
         "\xef\xbf\xbd[31mred\xef\xbf\xbd[0m"},
        {std::string("nul\0", 4), "nul\xef\xbf\xbd", "nul\xef\xbf\xbd"},
        {"\x7f caf\xc3\xa9", "\x7f caf\xc3\xa9", "\x7f caf\xc3\xa9"},
        {"bad \xff\xfe end", "bad \xef\xbf\xbd\xef\xbf\xbd end",
         "bad \xef\xbf\xbd\xef\xbf\xbd end"},
        {"\xef\xbf\xbe\xef\xbf\xbf", "\xef\xbf\xbd\xef\xbf\xbd", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases) {
        // Character data keeps markup, tabs and line ends as they are. Attribute values also
        // escape them, since an XML parser turns literal tabs and line ends in an attribute into
        // spaces. Both replace control characters such as ESC, each invalid byte, and the
        // well-formed but forbidden U+FFFE and U+FFFF with U+FFFD.
        EXPECT_EQ(qor::xml_character_data(c.bytes), c.character_data) << c.attribute_value;
        EXPECT_EQ(qor::xml_attribute_value(c.bytes), c.attribute_value) << c.attribute_value;
    }
}

}  // namespace
