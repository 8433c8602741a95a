/*
 * Lays out help rows. option_row joins an option's names and value hint, then places the pieces
 * from wrap_description in the description column. wrap_description trims the text, cuts it at
 * line feeds and passes each line to wrap_line, which packs words into pieces. The splitting works
 * on views into the description, and text is copied only as a piece is built.
 */
#include "cli/help_layout.hpp"

namespace qor {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (is_space(line[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && !is_space(line[i]))
            ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Flushes the current piece when the next word would overflow the width of 54: after 50
// characters, a word of 3 still fits (50 + 1 + 3), while a word of 4 starts a new piece.
void wrap_line(std::string_view line, std::vector<std::string>& pieces) {
    std::string piece;
    for (const std::string_view word : words_of(line)) {
        const std::size_t separator = piece.empty() ? 0 : 1;
        if (!piece.empty() && piece.size() + separator + word.size() > help_description_width) {
            pieces.push_back(std::move(piece));
            // A moved-from string has an unspecified value, so it must be emptied before reuse.
            piece.clear();
        }
        if (!piece.empty())
            piece += ' ';
        piece += word;
    }
    if (!piece.empty())
        pieces.push_back(std::move(piece));
}

}  // namespace

std::vector<std::string> wrap_description(std::string_view description) {
    std::vector<std::string> pieces;
    std::string_view rest = trimmed(description);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        wrap_line(rest.substr(0, end), pieces);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return pieces;
}

std::string option_row(const OptionSpec& option) {
    std::string row = "    ";
    if (option.letter != '\0') {
        row += '-';
        row += option.letter;
        row += option.long_name.empty() ? " " : ", ";
    } else {
        // Takes the place of "-h, ", so long names line up with or without a letter.
        row += "    ";
    }
    if (!option.long_name.empty()) {
        row += "--";
        row += option.long_name;
        row += ' ';
    }
    if (option.takes_value())
        row += option.value_hint;
    const std::string indent(help_description_column, ' ');
    // "--logfile PATH" ends at 22 and is padded to 24; "--test-threads n_threads" ends at 32, so
    // its description drops to the next line.
    if (row.size() < help_description_column) {
        row.resize(help_description_column, ' ');
    } else {
        row += '\n' + indent;
    }
    const std::vector<std::string> pieces = wrap_description(option.description);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            row += '\n' + indent;
        row += pieces[i];
    }
    row += '\n';
    return row;
}

}  // namespace qor
