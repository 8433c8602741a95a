// The text escapers of the reports on arbitrary bytes, each checked for the
// property it promises:
// - a JSON event line parses as one JSON object and gives back its strings
//   (a test name, a message and the captured output);
// - the JSON string escape, between quotes, decodes to the original text;
// - the CDATA sections, joined with their line-feed references, give back the
//   text, and no section holds a line feed, "]]>" or "<?";
// - the quoted form is printable, quoted, and unquotes to the text with each
//   ill-formed subpart as U+FFFD;
// - lossy UTF-8 output is well-formed, and equals the input when that was.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/quoted_text.hpp"
#include "core/utf8.hpp"
#include "report/json.hpp"
#include "report/json_text.hpp"
#include "report/junit_text.hpp"
#include "text_checks.hpp"

namespace {

using fuzz_check::require;

// Collects the writer's bytes in a string that the caller owns. The writer takes ownership of this
// object, so the check reads the string instead, and that string has to outlive the writer.
class StringOutput : public qor::ConsoleOutput {
  public:
    explicit StringOutput(std::string& text) : text_(text) {}
    qor::IoStatus append(std::string_view bytes) override {
        text_ += bytes;
        return {};
    }
    qor::IoStatus flush() override { return {}; }

  private:
    std::string& text_;
};

// The name and message are made valid UTF-8 first, while the captured output goes in raw. The
// writer therefore has to do the lossy conversion of the output itself to match the text found in
// the line.
void check_json_event_line(std::string_view input) {
    const std::string text = qor::lossy_utf8(input);
    std::string written;
    // The string is declared before the writer, so it is destroyed after it and the reference
    // inside StringOutput stays valid.
    qor::JsonEventWriter writer(std::make_unique<StringOutput>(written));
    qor::TestCompletion completion;
    completion.meta.name = text;
    completion.outcome = qor::Outcome::failed_with_message(text);
    completion.output = std::string(input);
    require(writer.test_finished(completion, qor::RunState{}).ok());

    // One event is one line: the final line feed is cut off, and one left inside would split the
    // event for a reader that works line by line.
    require(!written.empty() && written.back() == '\n');
    const std::string_view line(written.data(), written.size() - 1);
    require(line.find('\n') == std::string_view::npos);
    fuzz_check::JsonReader reader(line);
    require(reader.read_document());
    const auto& strings = reader.strings();
    // Keys and values alternate: type, name, event, stdout (when any output), message.
    const std::size_t expected_strings = input.empty() ? 8 : 10;
    require(strings.size() == expected_strings);
    // With keys at even positions, 3 is the value of the name and 7 the value of stdout. The
    // message is taken from the back because its position moves from 9 to 7 when there is no
    // output.
    require(strings[3] == text);
    require(strings.back() == text);
    if (!input.empty())
        require(strings[7] == text);
}

void check_json_escape(std::string_view input) {
    const std::string text = qor::lossy_utf8(input);
    const std::string quoted = "\"" + qor::escape_json_text(text) + "\"";
    fuzz_check::JsonReader reader(quoted);
    const std::optional<std::string> decoded = reader.read_single_string();
    require(decoded.has_value());
    require(*decoded == text);
}

// Walks the output from front to back, where each step must be a line-feed reference or a whole
// section. For the input "a", a line feed and "b", the sections give "a" and "b" and the reference
// between them restores the line feed.
void check_cdata(std::string_view input) {
    std::string_view rest;
    const std::string cdata = qor::to_cdata(input);
    rest = cdata;
    std::string joined;
    constexpr std::string_view open = "<![CDATA[";
    constexpr std::string_view close = "]]>";
    constexpr std::string_view line_feed = "&#xA;";
    while (!rest.empty()) {
        if (rest.starts_with(line_feed)) {
            joined += '\n';
            rest.remove_prefix(line_feed.size());
            continue;
        }
        require(rest.starts_with(open));
        rest.remove_prefix(open.size());
        // The first terminator ends the section, so a "]]>" of the input left unsplit would end it
        // early, and the bytes after it would fail the next check for an opening.
        const std::size_t end = rest.find(close);
        require(end != std::string_view::npos);
        const std::string_view section = rest.substr(0, end);
        require(section.find('\n') == std::string_view::npos);
        require(section.find("<?") == std::string_view::npos);
        joined += section;
        rest.remove_prefix(end + close.size());
    }
    require(joined == input);
}

// Bytes from 0x80 up pass here because check_quoted_text has already validated the whole text as
// UTF-8. Only the ASCII controls and 0x7f are refused.
bool printable_ascii_or_multibyte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= 0x20 && byte != 0x7f);
}

// Accepts lowercase digits only. Six digits fill at most 24 bits, so the shifts cannot overflow;
// "1b" gives 1, then 1 * 16 + 11 = 27.
std::uint32_t hex_value(std::string_view digits) {
    require(!digits.empty() && digits.size() <= 6);
    std::uint32_t value = 0;
    for (const char c : digits) {
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<std::uint32_t>(c - '0');
        } else {
            require(c >= 'a' && c <= 'f');
            value |= static_cast<std::uint32_t>(c - 'a' + 10);
        }
    }
    return value;
}

// Reverses the quoted form's escapes.
std::string unquote(std::string_view quoted) {
    require(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
    std::string_view body = quoted.substr(1, quoted.size() - 2);
    std::string text;
    while (!body.empty()) {
        const char c = body.front();
        body.remove_prefix(1);
        // A bare quote inside the body would end the quoted form early, so it has to arrive
        // through the escape branch below.
        require(c != '"');
        if (c != '\\') {
            text += c;
            continue;
        }
        require(!body.empty());
        const char escape = body.front();
        body.remove_prefix(1);
        switch (escape) {
            case '\\':
                text += '\\';
                break;
            case '"':
                text += '"';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case 'n':
                text += '\n';
                break;
            case '0':
                text += '\0';
                break;
            case 'u': {
                require(body.starts_with('{'));
                const std::size_t close = body.find('}');
                require(close != std::string_view::npos);
                // The search starts at the opening brace, so the digits lie between index 1 and
                // the closing brace: for "{1b}" the brace is at 3 and two digits are taken.
                fuzz_check::append_utf8(text, hex_value(body.substr(1, close - 1)));
                body.remove_prefix(close + 1);
                break;
            }
            default:
                // An escape outside this list stops the run, so a new escape in the quoted form
                // has to be added here as well.
                fuzz_check::fail();
        }
    }
    return text;
}

void check_quoted_text(std::string_view input) {
    const std::string quoted = qor::quoted_text(input);
    require(fuzz_check::well_formed_utf8(quoted));
    for (const char c : quoted)
        require(printable_ascii_or_multibyte(c));
    require(unquote(quoted) == qor::lossy_utf8(input));
}

void check_lossy_utf8(std::string_view input) {
    const std::string text = qor::lossy_utf8(input);
    require(fuzz_check::well_formed_utf8(text));
    const bool valid = fuzz_check::well_formed_utf8(input);
    // Compares two separate validators on the same bytes, so accepting too much or too little in
    // either one shows up.
    require(qor::is_valid_utf8(input) == valid);
    if (valid)
        require(text == input);
    else
        require(text.find("\xef\xbf\xbd") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Runs first because the quoted and JSON checks below use the result of lossy_utf8 as their
    // expected text.
    check_lossy_utf8(input);
    check_quoted_text(input);
    check_json_escape(input);
    check_json_event_line(input);
    check_cdata(input);
    return 0;
}
