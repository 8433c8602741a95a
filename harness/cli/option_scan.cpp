/*
 * Splits the command-line words into options and free arguments without judging the values.
 * WordScanner walks the words once, looks names up in the option table and records each occurrence
 * in a ScannedWords under its OptionId. Short and long spellings of an option therefore land in
 * the same list. Only after a complete scan does first_duplicate check for repeated options, so a
 * scanning error takes precedence over a duplicate.
 */
#include "cli/option_scan.hpp"

#include <optional>
#include <string_view>

#include "core/utf8.hpp"

namespace qor {
namespace {

CommandLineError unrecognized(std::string_view name) {
    return {"Unrecognized option: '" + std::string(name) + "'"};
}

CommandLineError missing_argument(std::string_view name) {
    return {"Argument to option '" + std::string(name) + "' missing"};
}

// Reads the words one at a time; a value option may take the next word whatever it looks like.
class WordScanner {
  public:
    explicit WordScanner(std::span<const std::string> words) : words_(words) {}

    // After "--" each remaining word is a free argument, even "--list" or a second "--". A lone
    // "-" and an empty word are free arguments as well.
    std::optional<CommandLineError> scan(ScannedWords& scanned) {
        bool options_ended = false;
        while (next_ < words_.size()) {
            const std::string& word = words_[next_++];
            if (options_ended || word.empty() || word == "-" || word[0] != '-') {
                scanned.add_free_argument(word);
            } else if (word == "--") {
                options_ended = true;
            } else if (word.starts_with("--")) {
                if (auto error = scan_long(std::string_view(word).substr(2), scanned))
                    return error;
            } else {
                if (auto error = scan_short_group(std::string_view(word).substr(1), scanned))
                    return error;
            }
        }
        return std::nullopt;
    }

  private:
    // "--name" or "--name=value"; a one-character name is a short option.
    std::optional<CommandLineError> scan_long(std::string_view body, ScannedWords& scanned) {
        // Splits at the first equals sign only, so "--skip=a=b" gives the value "a=b". "--skip="
        // gives an empty value, which counts as present and does not consume the next word.
        const std::size_t equals = body.find('=');
        const std::string_view name = body.substr(0, equals);
        // "--q" thus means the same as "-q". An empty name, as in "--=x", goes to the long lookup,
        // which matches nothing.
        const OptionSpec* option =
            name.size() == 1 ? find_short_option(name[0]) : find_long_option(name);
        if (option == nullptr)
            return unrecognized(name);
        if (!option->takes_value()) {
            if (equals != std::string_view::npos) {
                return CommandLineError{"Option '" + std::string(name) +
                                        "' does not take an argument"};
            }
            scanned.add(option->id, {});
            return std::nullopt;
        }
        if (equals != std::string_view::npos) {
            scanned.add(option->id, std::string(body.substr(equals + 1)));
            return std::nullopt;
        }
        return take_next_word_as_value(*option, name, scanned);
    }

    // "-abc": each character is an option; a value option takes the rest of the word or the next
    // word.
    std::optional<CommandLineError> scan_short_group(std::string_view letters,
                                                     ScannedWords& scanned) {
        // "-qh" records two flags, while "-qZunstable-options" records quiet and then gives Z the
        // whole remainder, ending the group. With "-qZ" the value comes from the next word.
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const OptionSpec* option = find_short_option(letters[i]);
            if (option == nullptr)
                return unrecognized(character_at(letters, i));
            if (!option->takes_value()) {
                scanned.add(option->id, {});
                continue;
            }
            const std::string_view rest = letters.substr(i + 1);
            if (!rest.empty()) {
                scanned.add(option->id, std::string(rest));
                return std::nullopt;
            }
            return take_next_word_as_value(*option, letters.substr(i, 1), scanned);
        }
        return std::nullopt;
    }

    // Advances the position shared with scan, so the consumed word is not scanned again. In
    // "--skip -- a" the "--" becomes the filter and does not end the options.
    std::optional<CommandLineError> take_next_word_as_value(const OptionSpec& option,
                                                            std::string_view name,
                                                            ScannedWords& scanned) {
        if (next_ == words_.size())
            return missing_argument(name);
        scanned.add(option.id, words_[next_++]);
        return std::nullopt;
    }

    // The whole UTF-8 character starting at `i`, so messages never hold a partial character.
    static std::string_view character_at(std::string_view text, std::size_t i) {
        std::size_t invalid_length = 0;
        const std::size_t length = utf8_sequence_length(text.substr(i), invalid_length);
        // A sequence length of 0 marks invalid bytes; the invalid length is then used for the cut.
        return text.substr(i, length == 0 ? invalid_length : length);
    }

    std::span<const std::string> words_;
    // Index of the first word not yet consumed.
    std::size_t next_ = 0;
};

// Flags are checked too, and "-q --quiet" counts as a duplicate. Table order decides which option
// is named: if both color and list are repeated, the error names list, wherever they stood on the
// command line.
std::optional<CommandLineError> first_duplicate(const ScannedWords& scanned) {
    for (const OptionSpec& option : option_table()) {
        if (option.kind != OptionKind::repeatable && scanned.values(option.id).size() > 1) {
            return CommandLineError{"Option '" + option.display_name() + "' given more than once"};
        }
    }
    return std::nullopt;
}

}  // namespace

void ScannedWords::add(OptionId id, std::string value) {
    // Flags need their empty entry, since has() and the duplicate check go by the number of
    // entries.
    occurrences_[static_cast<std::size_t>(id)].push_back(std::move(value));
}

// The pointer refers to storage inside this object, so a later add for the same option may
// invalidate it.
const std::string* ScannedWords::value(OptionId id) const {
    const std::vector<std::string>& all = values(id);
    return all.empty() ? nullptr : &all.front();
}

std::variant<ScannedWords, CommandLineError> scan_words(std::span<const std::string> words) {
    ScannedWords scanned;
    if (auto error = WordScanner(words).scan(scanned))
        return *std::move(error);
    if (auto error = first_duplicate(scanned))
        return *std::move(error);
    return scanned;
}

}  // namespace qor
