#include "report/junit_text.hpp"

#include <cstddef>

#include "core/utf8.hpp"
#include "core/white_space.hpp"

namespace qor {
namespace {

constexpr std::string_view replacement_bytes = "\xef\xbf\xbd";

bool allowed_in_xml(char32_t code_point) {
    if (code_point < 0x20)
        return code_point == '\t' || code_point == '\n' || code_point == '\r';
    return code_point != 0xfffe && code_point != 0xffff;
}

// Builds the result in one pass: replacing in place would move the rest of
// the text at every match, quadratic for long output with many lines.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::string replaced;
    std::size_t done = 0;
    for (std::size_t position = 0; (position = text.find(from, done)) != std::string::npos;
         done = position + from.size()) {
        if (replaced.empty())
            replaced.reserve(text.size() + text.size() / 8);
        replaced.append(text, done, position - done).append(to);
    }
    if (done == 0)
        return;
    replaced.append(text, done, std::string::npos);
    text = std::move(replaced);
}

// Text larger than this becomes CDATA sections piece by piece.
constexpr std::size_t cdata_piece_size = std::size_t{64} << 10;

// Where to end the next piece of `bytes`: after its last line feed within
// the piece size; else at a cut inside no character that, backing off up to
// two bytes, leaves no "]]>" or "<?" across it.
std::size_t cdata_piece_length(std::string_view bytes) {
    std::size_t cut = utf8_piece_length(bytes, cdata_piece_size);
    if (cut == bytes.size())
        return cut;
    if (const std::size_t line_feed = bytes.substr(0, cut).rfind('\n');
        line_feed != std::string_view::npos)
        return line_feed + 1;
    for (int step = 0; step < 2 && (bytes[cut - 1] == ']' || bytes[cut - 1] == '<'); ++step)
        --cut;
    return cut;
}

// Turns text, given in pieces that split no "]]>" or "<?", into CDATA
// sections: one section per line, the line feeds written as character
// references between them, "]]>" split across two sections and "<?" too. An
// empty line has no section, but for the first and the last, which have an
// empty one.
class CdataSections {
  public:
    //! Appends the sections of the next piece of text to `out`.
    void add(std::string_view text, std::string& out) {
        for (;;) {
            const std::size_t line_feed = text.find('\n');
            std::string line(text.substr(0, line_feed));
            if (!line.empty()) {
                replace_all(line, "]]>", "]]]]><![CDATA[>");
                replace_all(line, "<?", "<]]><![CDATA[?");
                if (!section_open_)
                    out += "<![CDATA[";
                section_open_ = true;
                out += line;
            }
            if (line_feed == std::string_view::npos)
                return;
            if (section_open_) {
                out += "]]>";
            } else if (first_line_) {
                out += "<![CDATA[]]>";
            }
            out += "&#xA;";
            section_open_ = false;
            first_line_ = false;
            text.remove_prefix(line_feed + 1);
        }
    }

    //! Appends the end of the last line's section to `out`.
    void finish(std::string& out) const { out += section_open_ ? "]]>" : "<![CDATA[]]>"; }

  private:
    bool section_open_ = false;
    bool first_line_ = true;
};

}  // namespace

std::pair<std::string, std::string> split_class_name(const TestMeta& meta) {
    const std::string_view name = meta.name;
    switch (meta.kind) {
        case TestKind::integration:
            return {"integration", meta.name};
        case TestKind::unit: {
            const std::size_t separator = name.rfind("::");
            if (separator == std::string_view::npos)
                return {std::string(root_class_name), meta.name};
            return {std::string(name.substr(0, separator)),
                    std::string(name.substr(separator + 2))};
        }
        case TestKind::doc: {
            const std::size_t separator = name.find(" - ");
            if (separator == std::string_view::npos)
                return {"doc", std::string(trim_white_space(name))};
            return {std::string(trim_white_space(name.substr(0, separator))),
                    std::string(trim_white_space(name.substr(separator + 3)))};
        }
        case TestKind::other:
            break;
    }
    return {"unknown", meta.name};
}

std::string to_cdata(std::string_view text) {
    std::string sections;
    CdataSections writer;
    writer.add(text, sections);
    writer.finish(sections);
    return sections;
}

IoStatus write_xml_cdata(std::string_view bytes,
                         const std::function<IoStatus(std::string_view)>& write) {
    CdataSections writer;
    std::string sections;
    while (!bytes.empty()) {
        const std::size_t length = cdata_piece_length(bytes);
        sections.clear();
        writer.add(xml_character_data(bytes.substr(0, length)), sections);
        QOR_TRY(write(sections));
        bytes.remove_prefix(length);
    }
    sections.clear();
    writer.finish(sections);
    return write(sections);
}

std::string to_one_cdata(std::string_view text) {
    std::string section(text);
    replace_all(section, "]]>", "]]]]><![CDATA[>");
    return "<![CDATA[" + section + "]]>";
}

// Copies runs of bytes that stay as they are in one piece, printable ASCII
// without decoding: per character, output of many MiB took seconds.
std::string xml_character_data(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t run_start = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead >= 0x20 && lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t skip = 0;
        const std::size_t length = utf8_sequence_length(bytes.substr(i), skip);
        if (length != 0 && allowed_in_xml(decode_utf8_sequence(bytes.substr(i), length))) {
            i += length;
            continue;
        }
        text.append(bytes.substr(run_start, i - run_start));
        text += replacement_bytes;
        i += length != 0 ? length : skip;
        run_start = i;
    }
    text.append(bytes.substr(run_start));
    return text;
}

std::string xml_attribute_value(std::string_view bytes) {
    std::string escaped;
    for (const char c : xml_character_data(bytes)) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\t':
                escaped += "&#x9;";
                break;
            case '\n':
                escaped += "&#xA;";
                break;
            case '\r':
                escaped += "&#xD;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace qor
