// Every assertion form, passing and failing, written for the GoogleTest API.
// Tests whose names start with Fails are meant to fail, with the number of
// failures their name gives; the comparison runs this file against both
// implementations and requires the same outcome and failure count per test.
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace tiles {

struct Tile {
    int row;
    int column;
    bool operator==(const Tile& other) const { return row == other.row && column == other.column; }
};

// Lives in the namespace of Tile so that argument-dependent lookup finds it from inside the test
// library's templates. PrintToString and the failure text of EXPECT_EQ both go through it: Tile{1,
// 2} prints as "tile(1, 2)".
std::ostream& operator<<(std::ostream& stream, const Tile& tile) {
    return stream << "tile(" << tile.row << ", " << tile.column << ")";
}

struct Lane {
    int index;
    bool operator==(const Lane& other) const { return index == other.index; }
};

// Lane has no stream operator, so this function, also found by argument-dependent lookup, is what
// gives it a readable value. Without it the "lane #3" expected under Printing would not appear.
void PrintTo(const Lane& lane, std::ostream* stream) {
    *stream << "lane #" << lane.index;
}

}  // namespace tiles

namespace {

bool is_even(int n) {
    return n % 2 == 0;
}

bool in_order(int a, int b, int c) {
    return a <= b && b <= c;
}

bool sums_to(int a, int b, int total) {
    return a + b == total;
}

// Returning an AssertionResult instead of a bool lets the failure carry its reason:
// is_positive(-1) adds "-1 is not positive" to the report of EXPECT_TRUE.
testing::AssertionResult is_positive(int n) {
    if (n > 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << n << " is not positive";
}

// The shape EXPECT_PRED_FORMAT2 calls: first the source texts of both arguments, then their
// values. For 9 and 4 the remainder is 1, giving "9 is not divisible by 4". The divisor must not
// be zero.
testing::AssertionResult divisible(const char* n_text, const char* d_text, int n, int d) {
    if (n % d == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << n_text << " is not divisible by " << d_text;
}

// The proof is also built without exceptions, where the tests that throw
// are left out (both implementations refuse EXPECT_THROW there).
#ifdef __cpp_exceptions
int parse_tile(const std::string& text) {
    if (text.empty())
        throw std::invalid_argument("empty tile");
    return std::stoi(text);
}
#endif

// ASSERT_GT leaves the enclosing function with a plain return, so the helper has to return void,
// and its caller runs on after a failure.
void require_positive(int n) {
    ASSERT_GT(n, 0) << "in the helper";
}

}  // namespace

TEST(Booleans, TrueAndFalse) {
    EXPECT_TRUE(1 + 1 == 2);
    ASSERT_TRUE(is_even(4));
    EXPECT_FALSE(is_even(3));
    ASSERT_FALSE(false) << "never shown";
    EXPECT_TRUE(is_positive(3));
    EXPECT_FALSE(is_positive(-3));
}

TEST(Booleans, FailsTwice) {
    EXPECT_TRUE(is_even(3)) << "3 is odd";
    EXPECT_FALSE(is_even(2));
}

TEST(Booleans, FailsOnceAssertionResult) {
    EXPECT_TRUE(is_positive(-1));
}

TEST(Comparisons, AllPass) {
    const std::vector<int> values = {1, 2, 3};
    EXPECT_EQ(values.size(), 3u);
    ASSERT_EQ(std::string("abc"), "abc");
    EXPECT_NE(1, 2);
    ASSERT_NE(values[0], values[1]);
    EXPECT_LT(1, 2);
    ASSERT_LE(2, 2);
    EXPECT_GT(3, 2);
    ASSERT_GE(3, 3);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces. Lane{4} has no comma and needs none.
    EXPECT_EQ((tiles::Tile{1, 2}), (tiles::Tile{1, 2}));
    EXPECT_EQ(tiles::Lane{4}, tiles::Lane{4});
    int* nothing = nullptr;
    EXPECT_EQ(nullptr, nothing);
    // A literal 0 converts to a null pointer, but an int holding 0 does not, so the macro must
    // treat the literal as a pointer for this to compile.
    EXPECT_EQ(0, nothing);
    EXPECT_EQ(-1, -1L);
    // This file does not include <iostream> itself; std::cout has to come in through
    // gtest/gtest.h.
    std::cout << "printed through gtest/gtest.h alone\n";
}

TEST(Comparisons, FailsThreeTimesAndGoesOn) {
    EXPECT_EQ(1, 2);
    EXPECT_LT(5, 4) << "five is not less than four";
    EXPECT_EQ((tiles::Tile{1, 2}), (tiles::Tile{2, 1}));
    // Passes, after three failures that did not end the test, and so leaves the count at three.
    EXPECT_EQ(2, 2);
}

TEST(Comparisons, FailsOnceAssertStops) {
    ASSERT_EQ(1, 2) << "the first failure ends the test";
    ADD_FAILURE() << "not reached";
}

TEST(Comparisons, FailsOncePrintToValue) {
    EXPECT_EQ(tiles::Lane{1}, tiles::Lane{2});
}

TEST(Strings, CStrings) {
    const char* copy = "tile";
    char buffer[8];
    std::strcpy(buffer, "tile");
    EXPECT_STREQ(copy, buffer);
    ASSERT_STRNE("tile", "lane");
    EXPECT_STRCASEEQ("TILE", buffer);
    ASSERT_STRCASENE("tile", "lanes");
    // A null C string is accepted and differs from every non-null one, the empty string included.
    EXPECT_STRNE(nullptr, "tile");
}

TEST(Strings, FailsFourTimes) {
    EXPECT_STREQ("tile", "Tile");
    EXPECT_STRNE("tile", "tile");
    EXPECT_STRCASEEQ("tile", "lane");
    EXPECT_STRCASENE("tile", "TILE");
}

TEST(FloatingPoint, NearlyEqual) {
    EXPECT_FLOAT_EQ(0.1f + 0.2f, 0.3f);
    // In doubles 0.1 + 0.2 gives 0.30000000000000004, so == would fail here; the macro accepts
    // values up to 4 units in the last place apart.
    ASSERT_DOUBLE_EQ(0.1 + 0.2, 0.3);
    EXPECT_NEAR(1.0, 1.05, 0.1);
    // The bound is inclusive: a difference of 0 passes with a tolerance of 0.
    ASSERT_NEAR(-2.0, -2.0, 0.0);
}

TEST(FloatingPoint, FailsThreeTimes) {
    EXPECT_FLOAT_EQ(1.0f, 1.001f);
    EXPECT_DOUBLE_EQ(1.0, 1.0 + 1e-9);
    EXPECT_NEAR(1.0, 2.0, 0.5);
}

#ifdef __cpp_exceptions
TEST(Exceptions, Thrown) {
    EXPECT_THROW(parse_tile(""), std::invalid_argument);
    // Passes because std::invalid_argument derives from std::logic_error: a base class of the
    // thrown type matches.
    ASSERT_THROW(parse_tile(""), std::logic_error);
    EXPECT_ANY_THROW(parse_tile(""));
    ASSERT_ANY_THROW(throw 3);
    EXPECT_NO_THROW(parse_tile("7"));
    ASSERT_NO_THROW({
        int tile = parse_tile("8");
        (void)tile;
    });
}

// One failure for each way to miss: nothing thrown, an exception of an unrelated type, and a throw
// where none is allowed.
TEST(Exceptions, FailsThreeTimes) {
    EXPECT_THROW(parse_tile("1"), std::invalid_argument);
    EXPECT_THROW(parse_tile(""), std::out_of_range);
    EXPECT_NO_THROW(parse_tile(""));
}

TEST(Exceptions, FailsOnceEscapingTheBody) {
    parse_tile("");
}
#endif

TEST(Predicates, Pass) {
    EXPECT_PRED1(is_even, 4);
    ASSERT_PRED2([](int a, int b) { return a < b; }, 1, 2);
    EXPECT_PRED3(in_order, 1, 2, 3);
    ASSERT_PRED3(sums_to, 1, 2, 3);
    EXPECT_PRED_FORMAT2(divisible, 9, 3);
}

TEST(Predicates, FailsThreeTimes) {
    EXPECT_PRED1(is_even, 5);
    EXPECT_PRED3(in_order, 3, 2, 1);
    EXPECT_PRED_FORMAT2(divisible, 9, 4);
}

TEST(Explicit, SucceedAndTrace) {
    SUCCEED() << "nothing to check";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("tile " + std::to_string(i));
        EXPECT_LT(i, 3);
    }
}

TEST(Explicit, FailsOnceFail) {
    FAIL() << "stopped here";
    ADD_FAILURE() << "not reached";
}

TEST(Explicit, FailsTwiceAddFailure) {
    ADD_FAILURE() << "first";
    // Takes any streamable value, not just text, and covers the rest of the scope, so "second"
    // carries the trace and "first" does not.
    SCOPED_TRACE(42);
    ADD_FAILURE() << "second";
}

TEST(Explicit, FailsTwiceHelperAssertReturnsFromHelperOnly) {
    require_positive(-1);
    EXPECT_TRUE(HasFatalFailure());
    ADD_FAILURE() << "reached after the helper returned";
}

TEST(Explicit, NoFatalFailure) {
    EXPECT_NO_FATAL_FAILURE(require_positive(1));
    ASSERT_NO_FATAL_FAILURE(require_positive(2));
}

// The two failures are the helper's own ASSERT_GT, since 0 > 0 is false, and the one the macro
// adds on seeing a fatal failure.
TEST(Explicit, FailsTwiceFatalFailureInStatement) {
    EXPECT_NO_FATAL_FAILURE(require_positive(0));
}

TEST(Skipping, SkipsAfterPassing) {
    EXPECT_EQ(1, 1);
    GTEST_SKIP() << "no card on this machine";
    ADD_FAILURE() << "not reached";
}

// Skipping does not erase the earlier failure: the test still counts as failed.
TEST(Skipping, FailsOnceBeforeSkipping) {
    ADD_FAILURE() << "recorded before the skip";
    GTEST_SKIP();
}

TEST(Printing, PrintToString) {
    EXPECT_EQ(testing::PrintToString(tiles::Lane{3}), "lane #3");
    EXPECT_EQ(testing::PrintToString(tiles::Tile{1, 2}), "tile(1, 2)");
    EXPECT_EQ(testing::PrintToString(42), "42");
    testing::StaticAssertTypeEq<int, int>();
}

TEST(Messages, KeepTheirTextWhenStreamedOnCopiedAndPassedOn) {
    testing::Message started("alpha");
    started << "-beta";
    EXPECT_EQ(started.GetString(), "alpha-beta");
    // The copy has its own text: "-gamma" added to it must not show up in started, which is
    // streamed into outer below.
    testing::Message copied = started;
    copied << "-gamma";
    EXPECT_EQ(copied.GetString(), "alpha-beta-gamma");
    testing::Message outer;
    outer << started << L" wide " << std::wstring(L"tile");
    EXPECT_EQ(outer.GetString(), "alpha-beta wide tile");
    for (int lane = 0; lane < 2; ++lane) {
        SCOPED_TRACE(testing::Message() << "lane " << lane);
        EXPECT_EQ(lane, lane) << started;
    }
}

TEST(Messages, FailsTwiceStreamingMessagesAndWideTexts) {
    const testing::Message why("card lost");
    ADD_FAILURE() << why;
    EXPECT_EQ(1, 2) << L"wide " << std::wstring(L"tile");
}

TEST(MoreAssertionForms, LongerNamesAndWiderPredicates) {
    GTEST_ASSERT_EQ(2, 2);
    GTEST_ASSERT_NE(1, 2);
    GTEST_ASSERT_LT(1, 2);
    GTEST_ASSERT_LE(2, 2);
    GTEST_ASSERT_GT(3, 2);
    GTEST_ASSERT_GE(3, 3);
    const auto all_even = [](int a, int b, int c, int d) { return is_even(a + b + c + d); };
    const auto all_positive = [](int a, int b, int c, int d, int e) {
        return a > 0 && b > 0 && c > 0 && d > 0 && e > 0;
    };
    // The predicate tests the sum, not each value: 1 + 1 + 2 + 2 is 6, which is even.
    EXPECT_PRED4(all_even, 1, 1, 2, 2);
    ASSERT_PRED5(all_positive, 1, 2, 3, 4, 5);
    EXPECT_PRED_FORMAT2(testing::FloatLE, 1.0f, 2.0f);
    // The left side is slightly above 0.3, so this passes because DoubleLE also accepts nearly
    // equal values; 0.4 against 0.3 in the next test is too far apart.
    EXPECT_PRED_FORMAT2(testing::DoubleLE, 0.1 + 0.2, 0.3);
}

TEST(MoreAssertionForms, FailsFourTimes) {
    const auto sums_to_ten = [](int a, int b, int c, int d) { return a + b + c + d == 10; };
    EXPECT_PRED4(sums_to_ten, 1, 1, 1, 1);
    EXPECT_PRED_FORMAT2(testing::FloatLE, 2.0f, 1.0f);
    EXPECT_PRED_FORMAT2(testing::DoubleLE, 0.4, 0.3);
    // The failure is reported at the file and line given here instead of at this statement.
    ADD_FAILURE_AT("cards/tile.cpp", 12) << "tile 12";
}
