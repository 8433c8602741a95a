// Tests over values: each list form, labels of every kind, a fixture built
// from the value, and one value that fails on purpose.
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "qor/check.hpp"
#include "qor/panic.hpp"
#include "qor/value_test.hpp"

namespace tables {
namespace {

// One row of the `counted_words` table: a text and the number of words `count_words` must find in
// it.
struct Parse {
    std::string text;
    std::size_t words;
};

// Counts the places where a word starts, so leading, trailing and doubled spaces add nothing: " a
// b " gives 1 at `a` and 2 at `b`. Only the space character separates words.
std::size_t count_words(const std::string& text) {
    std::size_t words = 0;
    bool in_word = false;
    for (const char c : text) {
        words += (c != ' ' && !in_word) ? 1u : 0u;
        // Updated after the count, because the line above needs the state left by the previous
        // character.
        in_word = c != ' ';
    }
    return words;
}

const std::vector<int> squares = {0, 1, 4, 9};

struct BuiltFromTheValue {
    int seen;
    explicit BuiltFromTheValue(int value) : seen(value) {}
};

}  // namespace

QOR_VALUE_TEST(given_values, value, qor::values(3, 5, 7)) {
    QOR_CHECK_EQ(value % 2, 1);
}

QOR_VALUE_TEST(converted_values, text, qor::values<std::string>("a", "bc")) {
    QOR_CHECK(!text.empty());
}

// The square is the length of a run of `x`: 0 gives an empty string and no word, while 1, 4 and 9
// give one unbroken word.
QOR_VALUE_TEST(container_values, square, squares) {
    QOR_CHECK_EQ(count_words(std::string(static_cast<std::size_t>(square), 'x')),
                 square == 0 ? 0u : 1u);
}

QOR_VALUE_TEST(
    counted_words, parse,
    qor::table<Parse>({{"empty", {"", 0}}, {"one", {"tile", 1}}, {"two", {" a  b ", 2}}})) {
    QOR_CHECK_EQ(count_words(parse.text), parse.words);
}

// The end is excluded: 10 and 15 are accepted, and 20 would fail the check.
QOR_VALUE_TEST(stepped_range, value, qor::range(10, 20, 5)) {
    QOR_CHECK(value == 10 || value == 15);
}

QOR_VALUE_TEST(both_flags, flag, qor::bools()) {
    QOR_CHECK_EQ(!!flag, flag);
}

QOR_VALUE_TEST(labelled_by_value, value,
               qor::range(1, 4).labelled_by([](int v) { return "tile" + std::to_string(v); })) {
    QOR_CHECK_GE(value, 1);
}

QOR_VALUE_TEST(combined, pair, qor::combine(qor::range(0, 2), qor::bools(), qor::values('a'))) {
    const auto& [index, flag, letter] = pair;
    QOR_CHECK_LT(index, 2);
    QOR_CHECK_EQ(letter, 'a');
    (void)flag;
}

// The constructor stores the value before the body runs, so `seen` must equal the body's own
// `value`.
QOR_FIXTURE_VALUE_TEST(BuiltFromTheValue, fixture_gets_the_value, value, qor::values(2, 4)) {
    QOR_CHECK_EQ(seen, value);
}

QOR_VALUE_TEST(fails_for_one_value, value, qor::values(1, 2, 3),
               .ignore = "fails on purpose for the value 2") {
    QOR_CHECK_NE(value, 2, "the value 2 fails");
}

}  // namespace tables
