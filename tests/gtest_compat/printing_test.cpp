// How the layer shows values in failure messages (testing::PrintToString),
// checked in the standards and modes it is built in: every case of the
// table must print as expected. The texts are the layer's own, so this
// program is built against the layer only.
#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

#if __cplusplus >= 201703L
#include <optional>
#include <string_view>
#endif

namespace printing {

// Checks the text testing::PrintToString gives for a value against expected literals. The small
// types declared here offer different ways to print: none at all, operator<<, or operator<<
// together with PrintTo. Their printers stand in the namespace of the types, where
// argument-dependent lookup finds them. One test walks a table of texts, and another covers
// pointers, whose addresses cannot be written down in advance.
struct Opaque {
    int hidden;
};

struct Streamed {
    int value;
};
std::ostream& operator<<(std::ostream& stream, const Streamed& streamed) {
    return stream << "streamed " << streamed.value;
}

// PrintTo is preferred to operator<<.
struct Both {
    int value;
};
// Leaves out the value, so choosing this overload over PrintTo would show in the text.
std::ostream& operator<<(std::ostream& stream, const Both&) {
    return stream << "by operator<<";
}
void PrintTo(const Both& both, std::ostream* stream) {
    *stream << "by PrintTo " << both.value;
}

// The underlying type is a character type, which a stream would write as the character of code 3;
// the table expects the digit instead.
enum class Lane : std::uint8_t { north = 3 };

struct Case {
    // Names the case in the failure message.
    const char* what;
    // Filled in while the table is built, so each conversion has run before the first comparison.
    std::string printed;
    std::string expected;
};

TEST(PrintToString, ShowsEachKindOfValue) {
    // A typed null, so that the C string case is reached; a plain nullptr has a type and a row of
    // its own.
    const char* const no_text = nullptr;
    // Sequences print in square brackets, sets and maps in braces, pairs and tuples in
    // parentheses, and nested strings keep their quotes. The set built from 2, 1 prints as {1, 2}
    // because std::set orders its elements.
    const std::vector<Case> cases = {
        {"int", testing::PrintToString(42), "42"},
        {"negative long long", testing::PrintToString(-7LL), "-7"},
        {"unsigned", testing::PrintToString(7u), "7"},
        {"unsigned char", testing::PrintToString(static_cast<unsigned char>(65)), "65"},
        {"bool", testing::PrintToString(true), "true"},
        {"double", testing::PrintToString(0.5), "0.5"},
        {"float", testing::PrintToString(0.1f), "0.1"},
        {"char", testing::PrintToString('a'), "'a'"},
        {"C string", testing::PrintToString("tile"), "\"tile\""},
        {"null C string", testing::PrintToString(no_text), "nullptr"},
        {"std::string", testing::PrintToString(std::string("a\"b\n")), "\"a\\\"b\\n\""},
        {"std::wstring", testing::PrintToString(std::wstring(L"ab")), "L\"ab\""},
        {"nullptr", testing::PrintToString(nullptr), "nullptr"},
        {"vector", testing::PrintToString(std::vector<int>{1, 2}), "[1, 2]"},
        {"vector of strings", testing::PrintToString(std::vector<std::string>{"a"}), "[\"a\"]"},
        {"map", testing::PrintToString(std::map<std::string, int>{{"a", 1}, {"b", 2}}),
         "{\"a\": 1, \"b\": 2}"},
        {"set", testing::PrintToString(std::set<int>{2, 1}), "{1, 2}"},
        {"pair", testing::PrintToString(std::make_pair(1, std::string("a"))), "(1, \"a\")"},
        {"tuple", testing::PrintToString(std::make_tuple(1, 'b', 2.5)), "(1, 'b', 2.5)"},
        {"enumeration", testing::PrintToString(Lane::north), "3"},
        {"operator<<", testing::PrintToString(Streamed{4}), "streamed 4"},
        {"PrintTo", testing::PrintToString(Both{5}), "by PrintTo 5"},
        {"vector of PrintTo", testing::PrintToString(std::vector<Both>{{1}}), "[by PrintTo 1]"},
        {"unprintable", testing::PrintToString(Opaque{1}), "<unprintable printing::Opaque>"},
#if __cplusplus >= 201703L
        {"empty optional", testing::PrintToString(std::optional<int>()), "nullopt"},
        {"optional", testing::PrintToString(std::optional<int>(3)), "3"},
        {"string_view", testing::PrintToString(std::string_view("tile")), "\"tile\""},
#endif
    };
    // EXPECT_EQ does not stop the loop, so one wrong text does not hide later ones.
    for (const Case& c : cases)
        EXPECT_EQ(c.printed, c.expected) << c.what;
}

TEST(PrintToString, ShowsPointersAsAddresses) {
    const int value = 1;
    const std::string shown = testing::PrintToString(&value);
    // Only the prefix is compared, since the address itself changes between runs.
    EXPECT_EQ(shown.substr(0, 2), "0x") << shown;
    // A null object pointer prints as the word, not as 0x0.
    const int* const none = nullptr;
    EXPECT_EQ(testing::PrintToString(none), "nullptr");
}

}  // namespace printing
