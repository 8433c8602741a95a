#include "report/junit_text.hpp"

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
    std::string sections(text);
    replace_all(sections, "]]>", "]]]]><![CDATA[>");
    replace_all(sections, "<?", "<]]><![CDATA[?");
    replace_all(sections, "\n", "]]>&#xA;<![CDATA[");
    replace_all(sections, "<![CDATA[]]>", "");
    return "<![CDATA[" + sections + "]]>";
}

std::string to_one_cdata(std::string_view text) {
    std::string section(text);
    replace_all(section, "]]>", "]]]]><![CDATA[>");
    return "<![CDATA[" + section + "]]>";
}

std::string xml_character_data(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for_each_code_point(bytes, [&](char32_t code_point, std::string_view raw) {
        if (code_point == replacement_character || !allowed_in_xml(code_point)) {
            text += replacement_bytes;
        } else {
            text += raw;
        }
    });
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
