// Texts the matchers share: element counts, sequence descriptions, names
// of MATCHER matchers and the failure text of EXPECT_THAT.
#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "gmock/internal/container_matchers.h"
#include "gmock/internal/match_assertion.h"
#include "gmock/internal/matcher_macros.h"

namespace testing::detail {
namespace {

// "IsDivisibleBy7" -> "is divisible by 7": words start at capitals and at
// the first digit of a number; underscores separate words.
std::string identifier_words(const char* name) {
    std::string words;
    char previous = '\0';
    for (const char* c = name; *c != '\0'; ++c) {
        // The <cctype> functions take only unsigned char values or EOF, so a negative char must be
        // converted first.
        const auto ch = static_cast<unsigned char>(*c);
        if (*c == '_') {
            previous = *c;
            continue;
        }
        // A capital starts a word only after something that is not a capital, so "HTTPCode" stays
        // "httpcode", while in "X12" only the 1 starts a word, giving "x 12".
        const bool starts_word =
            (std::isupper(ch) != 0 && previous != '\0' &&
             std::isupper(static_cast<unsigned char>(previous)) == 0) ||
            (std::isdigit(ch) != 0 && std::isdigit(static_cast<unsigned char>(previous)) == 0);
        // Both reasons for a space share one test, so "Has_2Items" gives "has 2 items" with single
        // spaces. The check for empty `words` keeps leading underscores from producing a leading
        // space.
        if (!words.empty() && (starts_word || previous == '_'))
            words += ' ';
        words += static_cast<char>(std::tolower(ch));
        previous = *c;
    }
    return words;
}

}  // namespace

// Writes nothing for an empty container, so the listener may stay empty.
void explain_element_count(std::size_t count, MatchResultListener* listener) {
    if (count != 0)
        *listener << "which has " << count << (count == 1 ? " element" : " elements");
}

// `descriptions` needs at least `count` entries. Under negation they are joined by "or" and must
// already be negated themselves, since a sequence fails when its size or any one element is wrong.
void describe_elements(std::size_t count, const std::vector<std::string>& descriptions,
                       std::ostream* os, bool negation) {
    if (count == 0) {
        *os << (negation ? "isn't empty" : "is empty");
        return;
    }
    if (negation) {
        *os << "doesn't have " << count << (count == 1 ? " element" : " elements") << ", or\n";
        for (std::size_t i = 0; i < count; ++i)
            *os << (i == 0 ? "" : ", or\n") << "element #" << i << " " << descriptions[i];
        return;
    }
    if (count == 1) {
        *os << "has 1 element that " << descriptions[0];
        return;
    }
    *os << "has " << count << " elements where\n";
    for (std::size_t i = 0; i < count; ++i)
        *os << (i == 0 ? "" : ",\n") << "element #" << i << " " << descriptions[i];
}

std::string matcher_macro_description(const char* name, bool negation,
                                      const std::string& description,
                                      const std::vector<std::string>& parameters) {
    // A description that was given is returned as it stands, even under negation; "not (...)" is
    // put only around text derived from the name.
    if (!description.empty())
        return description;
    std::string text = identifier_words(name);
    // With parameters 1 and 5, "IsBetween" reads "is between (1, 5)", and negated "not (is between
    // (1, 5))".
    if (!parameters.empty()) {
        text += " (";
        for (std::size_t i = 0; i < parameters.size(); ++i)
            text += (i == 0 ? "" : ", ") + parameters[i];
        text += ")";
    }
    return negation ? "not (" + text + ")" : text;
}

std::string match_failure_text(const char* value_text, const std::string& description,
                               const std::string& actual, const std::string& explanation) {
    std::string text = std::string("Value of: ") + value_text + "\nExpected: " + description +
                       "\n  Actual: " + actual;
    // The explanation continues the "Actual" line after a comma, so an empty one must not leave
    // the comma behind.
    if (!explanation.empty())
        text += ", " + explanation;
    return text;
}

}  // namespace testing::detail
