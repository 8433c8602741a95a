// Every matcher, matching and failing, written for the GoogleTest API.
// Tests whose names start with Fails are meant to fail, with the number of
// failures their name gives; the others pass, among them the tables that
// compare what matchers say of themselves (descriptions and explanations)
// with the texts expected, so a wording that differs fails a test on one
// side of the comparison only.
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#if __cplusplus >= 201703L
#include <optional>
#include <variant>
#endif

#include "gmock/gmock.h"
#include "gtest/gtest.h"

using ::testing::_;
using ::testing::A;
using ::testing::AllOf;
using ::testing::An;
using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::ContainsRegex;
using ::testing::DescribeMatcher;
using ::testing::DoubleEq;
using ::testing::DoubleNear;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::Field;
using ::testing::FloatEq;
using ::testing::FloatNear;
using ::testing::Ge;
using ::testing::Gt;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsFalse;
using ::testing::IsNull;
using ::testing::IsTrue;
using ::testing::Key;
using ::testing::Le;
using ::testing::Lt;
using ::testing::Matcher;
using ::testing::MatchesRegex;
using ::testing::MatchResultListener;
using ::testing::NanSensitiveDoubleEq;
using ::testing::NanSensitiveFloatEq;
using ::testing::Ne;
using ::testing::Not;
using ::testing::NotNull;
using ::testing::Pair;
using ::testing::Pointee;
using ::testing::Pointwise;
using ::testing::Property;
using ::testing::Ref;
using ::testing::ResultOf;
using ::testing::SizeIs;
using ::testing::StartsWith;
using ::testing::StrCaseEq;
using ::testing::StrCaseNe;
using ::testing::StrEq;
using ::testing::StrNe;
using ::testing::Truly;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

namespace cards {

// The member tests use a slot with index 3 and label "north", which reaches matchers both as an
// object and through a pointer.
struct Slot {
    int index;
    std::string label;
    // Derived from the index, so index 3 gives 6. It has to stay a const member without parameters
    // for Property to call it.
    int width() const { return index * 2; }
};

// It stands in the namespace of Slot so that argument-dependent lookup finds it when a failure
// message prints a slot. Only the index is written, so two slots that differ in their label alone
// print the same.
std::ostream& operator<<(std::ostream& stream, const Slot& slot) {
    return stream << "slot " << slot.index;
}

}  // namespace cards

namespace {

// With an empty description the text is built from the matcher's name: IsEven becomes "is even",
// and its negation "not (is even)". Renaming the matcher therefore changes the texts the tables
// expect.
MATCHER(IsEven, "") {
    return arg % 2 == 0;
}

// The macro supplies the bool `negation`, and the description is evaluated with it, so one
// expression yields both "is ok" and "isn't ok" and no "not (...)" is wrapped around it.
MATCHER(IsOk, std::string(negation ? "isn't" : "is") + " ok") {
    *result_listener << "where the status is " << arg;
    // The explanation is written before the result is known, so it appears for a match as well as
    // for a mismatch. Only 0 counts as ok.
    return arg == 0;
}

// The parameter's name and value become part of the generated text, as in "is divisible by
// (divisor: 7)", so the name `divisor` is part of what the tables check. It must not be zero,
// because it is the right operand of %.
MATCHER_P(IsDivisibleBy, divisor, "") {
    return arg % divisor == 0;
}

// Both ends belong to the range: InRange(1, 5) accepts 1 and 5. If low is greater than high,
// nothing matches. The generated text lists both parameters by name, "in range (low: 1, high: 5)".
MATCHER_P2(InRange, low, high, "") {
    return low <= arg && arg <= high;
}

// Here the description uses the parameters itself, so they are not appended in parentheses.
// std::to_string limits them to numeric types.
MATCHER_P3(HasDigits, first, second, third,
           "has the digits " + std::to_string(first) + std::to_string(second) +
               std::to_string(third)) {
    // For 1, 2 and 3 this compares with 100 + 20 + 3 = 123.
    return arg == first * 100 + second * 10 + third;
}

// A matcher written against the interface, for values passed by copy.
class IsPowerOfTwo : public ::testing::MatcherInterface<int> {
  public:
    // The bit count goes to the listener whatever the outcome: 6 is binary 110, so it reports 2
    // bits. The cast to unsigned gives negative values a well-defined bit pattern to count.
    bool MatchAndExplain(int value, MatchResultListener* listener) const override {
        *listener << "which has " << __builtin_popcount(static_cast<unsigned>(value))
                  << " bits set";
        // Subtracting one and masking clears the lowest set bit, which leaves zero only if there
        // was a single bit: 8 & 7 is 0, while 6 & 5 is 4. The sign test must come first: zero
        // would pass the mask test, and for the smallest int the subtraction would overflow.
        return value > 0 && (value & (value - 1)) == 0;
    }
    // DescribeNegationTo is not overridden, so the interface's default wraps this text, giving the
    // "not (is a power of two)" that the table of negations expects.
    void DescribeTo(std::ostream* os) const override { *os << "is a power of two"; }
};

Matcher<int> PowerOfTwo() {
    // The matcher returned takes ownership of the raw pointer, so callers can copy and drop it
    // freely without deleting anything.
    return ::testing::MakeMatcher(new IsPowerOfTwo);
}

// A matcher written against the interface, for values passed by reference,
// with its own negation.
class IsBlankSlot : public ::testing::MatcherInterface<const cards::Slot&> {
  public:
    // The slot is seen by reference, without a copy. The listener is left unnamed and unused, so
    // this matcher adds no explanation to a failure.
    bool MatchAndExplain(const cards::Slot& slot, MatchResultListener*) const override {
        return slot.label.empty();
    }
    void DescribeTo(std::ostream* os) const override { *os << "is blank"; }
    // Replaces the interface's default "not (is blank)"; the last row of the table of negations
    // depends on it.
    void DescribeNegationTo(std::ostream* os) const override { *os << "has a label"; }
};

// A matcher class of the short protocol: any value type, a stream for the
// explanation.
class IsPositiveMatcher {
  public:
    using is_gtest_matcher = void;
    // The stream may be null when the caller wants only the result, so it has to be tested before
    // anything is written. No base class is involved: the is_gtest_matcher alias is what lets the
    // framework accept this class as a matcher.
    bool MatchAndExplain(int value, std::ostream* os) const {
        if (os != nullptr)
            *os << "which is " << (value > 0 ? "above" : "not above") << " zero";
        // Zero is not positive, and the explanation above agrees by calling it "not above".
        return value > 0;
    }
    void DescribeTo(std::ostream* os) const { *os << "is positive"; }
    void DescribeNegationTo(std::ostream* os) const { *os << "is not positive"; }
};

// A polymorphic implementation: matches any container by its size's parity.
class OddSizedImpl {
  public:
    // As a template it accepts anything with a size() member. The container type is fixed only
    // when the polymorphic matcher is converted to a Matcher of a given type, so an unsuitable
    // type is an error at that point of the build.
    template <typename C>
    bool MatchAndExplain(const C& container, MatchResultListener* listener) const {
        *listener << "whose size is " << container.size();
        // An empty container has size 0, which is even, so it does not match.
        return container.size() % 2 == 1;
    }
    void DescribeTo(std::ostream* os) const { *os << "has an odd size"; }
    void DescribeNegationTo(std::ostream* os) const { *os << "has an even size"; }
};

::testing::PolymorphicMatcher<OddSizedImpl> OddSized() {
    // The implementation is held by value in the wrapper, which can then be turned into a Matcher
    // for each container type it is used with.
    return ::testing::MakePolymorphicMatcher(OddSizedImpl());
}

// Runs the matcher on the value and returns only what it wrote to the listener. The result of the
// match is dropped, so a table can hold explanations of matches and mismatches alike, and a
// matcher that writes nothing gives an empty string. The value's type is deduced from the argument
// and decides which Matcher is built.
template <typename T, typename M>
std::string explain(const M& matcher, const T& value) {
    ::testing::StringMatchResultListener listener;
    ::testing::ExplainMatchResult(matcher, value, &listener);
    return listener.str();
}

// The callable given to ResultOf: 4 maps to 8 and 3 to 6, the numbers the tests and tables below
// expect.
int twice(int value) {
    return value * 2;
}

// One row of a table. `what` appears only in the failure message, to tell which row differs; it
// takes no part in the comparison.
struct Text {
    const char* what;
    std::string actual;
    std::string expected;
};

// The check is non-fatal, so each differing row adds its own failure and the rows after it are
// still compared.
void expect_texts(const std::vector<Text>& texts) {
    for (const Text& text : texts)
        EXPECT_EQ(text.actual, text.expected) << text.what;
}

}  // namespace

// DescribeMatcher needs the value type spelled out, because a matcher such as Eq(5) or IsEmpty()
// has no type of its own until it is converted. Describing runs no match, so no value is needed. A
// plain value in place of a matcher stands for equality, which is why 7 gives "is equal to 7".
TEST(MatcherTexts, Descriptions) {
    // Each value becomes an equality matcher for the element at its position, so the description
    // lists three of them.
    const std::vector<int> three = {1, 2, 3};
    // Several matchers choose their wording by case. ElementsAre with two matchers lists them by
    // index, with one it says "has 1 element that", and with none it says "is empty".
    // NanSensitiveDoubleEq says "is NaN" when given one, and Field uses the member's name only
    // when it is passed as a string.
    expect_texts({
        {"_", DescribeMatcher<int>(_), "is anything"},
        {"A", DescribeMatcher<int>(A<int>()), "is anything"},
        {"Eq", DescribeMatcher<int>(Eq(5)), "is equal to 5"},
        {"Ne", DescribeMatcher<int>(Ne(5)), "isn't equal to 5"},
        {"Lt", DescribeMatcher<int>(Lt(5)), "is < 5"},
        {"Le", DescribeMatcher<int>(Le(5)), "is <= 5"},
        {"Gt", DescribeMatcher<int>(Gt(5)), "is > 5"},
        {"Ge", DescribeMatcher<int>(Ge(5)), "is >= 5"},
        {"value", DescribeMatcher<int>(7), "is equal to 7"},
        {"IsNull", DescribeMatcher<int*>(IsNull()), "is NULL"},
        {"NotNull", DescribeMatcher<int*>(NotNull()), "isn't NULL"},
        {"IsTrue", DescribeMatcher<bool>(IsTrue()), "is true"},
        {"IsFalse", DescribeMatcher<bool>(IsFalse()), "is false"},
        {"DoubleEq", DescribeMatcher<double>(DoubleEq(1.5)), "is approximately 1.5"},
        {"FloatNear", DescribeMatcher<float>(FloatNear(1.5f, 0.25f)),
         "is approximately 1.5 (absolute error <= 0.25)"},
        {"NanSensitive", DescribeMatcher<double>(NanSensitiveDoubleEq(0.0 / 0.0)), "is NaN"},
        {"StrEq", DescribeMatcher<std::string>(StrEq("tile")), "is equal to \"tile\""},
        {"StrNe", DescribeMatcher<std::string>(StrNe("tile")), "isn't equal to \"tile\""},
        {"StrCaseEq", DescribeMatcher<std::string>(StrCaseEq("tile")),
         "is equal to (ignoring case) \"tile\""},
        {"StrCaseNe", DescribeMatcher<std::string>(StrCaseNe("tile")),
         "isn't equal to (ignoring case) \"tile\""},
        {"HasSubstr", DescribeMatcher<std::string>(HasSubstr("il")), "has substring \"il\""},
        {"StartsWith", DescribeMatcher<std::string>(StartsWith("ti")), "starts with \"ti\""},
        {"EndsWith", DescribeMatcher<std::string>(EndsWith("le")), "ends with \"le\""},
        {"ContainsRegex", DescribeMatcher<std::string>(ContainsRegex("i.e")),
         "contains regular expression \"i.e\""},
        {"MatchesRegex", DescribeMatcher<std::string>(MatchesRegex("t.*")),
         "matches regular expression \"t.*\""},
        {"IsEmpty", DescribeMatcher<std::vector<int>>(IsEmpty()), "is empty"},
        {"SizeIs", DescribeMatcher<std::vector<int>>(SizeIs(3)), "size is equal to 3"},
        {"ElementsAre", DescribeMatcher<std::vector<int>>(ElementsAre(1, Gt(1))),
         "has 2 elements where\nelement #0 is equal to 1,\nelement #1 is > 1"},
        {"ElementsAre one", DescribeMatcher<std::vector<int>>(ElementsAre(1)),
         "has 1 element that is equal to 1"},
        {"ElementsAre none", DescribeMatcher<std::vector<int>>(ElementsAre()), "is empty"},
        {"ElementsAreArray", DescribeMatcher<std::vector<int>>(ElementsAreArray(three)),
         "has 3 elements where\nelement #0 is equal to 1,\nelement #1 is equal to 2,\n"
         "element #2 is equal to 3"},
        {"UnorderedElementsAre", DescribeMatcher<std::vector<int>>(UnorderedElementsAre(1, 2)),
         "has 2 elements and there exists some permutation of elements such that:\n"
         " - element #0 is equal to 1, and\n - element #1 is equal to 2"},
        {"UnorderedElementsAre one", DescribeMatcher<std::vector<int>>(UnorderedElementsAre(1)),
         "has 1 element and that element is equal to 1"},
        {"Contains", DescribeMatcher<std::vector<int>>(Contains(5)),
         "contains at least one element that is equal to 5"},
        {"Each", DescribeMatcher<std::vector<int>>(Each(Gt(0))),
         "only contains elements that is > 0"},
        {"Pointee", DescribeMatcher<int*>(Pointee(5)), "points to a value that is equal to 5"},
        {"Field", DescribeMatcher<cards::Slot>(Field(&cards::Slot::index, 2)),
         "is an object whose given field is equal to 2"},
        {"Field named", DescribeMatcher<cards::Slot>(Field("index", &cards::Slot::index, 2)),
         "is an object whose field `index` is equal to 2"},
        {"Property", DescribeMatcher<cards::Slot>(Property(&cards::Slot::width, 4)),
         "is an object whose given property is equal to 4"},
        {"Key", DescribeMatcher<std::pair<int, int>>(Key(1)), "has a key that is equal to 1"},
        {"Pair", DescribeMatcher<std::pair<int, int>>(Pair(1, Gt(2))),
         "has a first field that is equal to 1, and has a second field that is > 2"},
        {"AllOf", DescribeMatcher<int>(AllOf(Gt(1), Lt(5))), "(is > 1) and (is < 5)"},
        {"AnyOf", DescribeMatcher<int>(AnyOf(Lt(1), Gt(5))), "(is < 1) or (is > 5)"},
        {"Not", DescribeMatcher<int>(Not(Eq(5))), "isn't equal to 5"},
        {"Truly", DescribeMatcher<int>(Truly([](int n) { return n > 0; })),
         "satisfies the given predicate"},
        {"ResultOf", DescribeMatcher<int>(ResultOf(twice, 8)),
         "is mapped by the given callable to a value that is equal to 8"},
        {"MATCHER", DescribeMatcher<int>(IsEven()), "is even"},
        {"MATCHER described", DescribeMatcher<int>(IsOk()), "is ok"},
        {"MATCHER_P", DescribeMatcher<int>(IsDivisibleBy(7)), "is divisible by (divisor: 7)"},
        {"MATCHER_P2", DescribeMatcher<int>(InRange(1, 5)), "in range (low: 1, high: 5)"},
        {"MATCHER_P3", DescribeMatcher<int>(HasDigits(1, 2, 3)), "has the digits 123"},
        {"interface", DescribeMatcher<int>(PowerOfTwo()), "is a power of two"},
        {"short protocol", DescribeMatcher<int>(IsPositiveMatcher()), "is positive"},
        {"polymorphic", DescribeMatcher<std::vector<int>>(OddSized()), "has an odd size"},
    });
}

TEST(MatcherTexts, Negations) {
    // The second argument asks for the negated description. The value type is fixed to int here,
    // so rows for matchers of other types call DescribeMatcher themselves.
    const auto negated = [](const auto& matcher) { return DescribeMatcher<int>(matcher, true); };
    // Composite matchers push the negation inwards: not (above 1 and below 5) becomes "(isn't > 1)
    // or (isn't < 5)", and AnyOf turns its "or" into "and" likewise. ElementsAre negates each
    // element's text, whereas UnorderedElementsAre keeps them positive and denies that a
    // permutation exists. Matchers with no negated text of their own get "not (...)" around the
    // positive one.
    expect_texts({
        {"_", negated(_), "never matches"},
        {"Eq", negated(Eq(5)), "isn't equal to 5"},
        {"Ne", negated(Ne(5)), "is equal to 5"},
        {"Lt", negated(Lt(5)), "isn't < 5"},
        {"Ge", negated(Ge(5)), "isn't >= 5"},
        {"AllOf", negated(AllOf(Gt(1), Lt(5))), "(isn't > 1) or (isn't < 5)"},
        {"AnyOf", negated(AnyOf(Lt(1), Gt(5))), "(isn't < 1) and (isn't > 5)"},
        {"Not", negated(Not(Eq(5))), "is equal to 5"},
        {"Truly", negated(Truly([](int n) { return n > 0; })),
         "doesn't satisfy the given predicate"},
        {"MATCHER", negated(IsEven()), "not (is even)"},
        {"MATCHER described", negated(IsOk()), "isn't ok"},
        {"MATCHER_P2", negated(InRange(1, 5)), "not (in range (low: 1, high: 5))"},
        {"interface", negated(PowerOfTwo()), "not (is a power of two)"},
        {"FloatNear", DescribeMatcher<double>(DoubleNear(1.5, 0.25), true),
         "isn't approximately 1.5 (absolute error > 0.25)"},
        {"IsNull", DescribeMatcher<int*>(IsNull(), true), "isn't NULL"},
        {"HasSubstr", DescribeMatcher<std::string>(HasSubstr("il"), true),
         "has no substring \"il\""},
        {"StartsWith", DescribeMatcher<std::string>(StartsWith("ti"), true),
         "doesn't start with \"ti\""},
        {"IsEmpty", DescribeMatcher<std::vector<int>>(IsEmpty(), true), "isn't empty"},
        {"ElementsAre", DescribeMatcher<std::vector<int>>(ElementsAre(1, 2), true),
         "doesn't have 2 elements, or\nelement #0 isn't equal to 1, or\n"
         "element #1 isn't equal to 2"},
        {"UnorderedElementsAre",
         DescribeMatcher<std::vector<int>>(UnorderedElementsAre(1, 2), true),
         "doesn't have 2 elements, or there exists no permutation of elements such that:\n"
         " - element #0 is equal to 1, and\n - element #1 is equal to 2"},
        {"Contains", DescribeMatcher<std::vector<int>>(Contains(5), true),
         "doesn't contain any element that is equal to 5"},
        {"Each", DescribeMatcher<std::vector<int>>(Each(Gt(0)), true),
         "contains some element that isn't > 0"},
        {"Pointee", DescribeMatcher<int*>(Pointee(5), true),
         "does not point to a value that is equal to 5"},
        {"Key", DescribeMatcher<std::pair<int, int>>(Key(1), true),
         "doesn't have a key that is equal to 1"},
        {"Pair", DescribeMatcher<std::pair<int, int>>(Pair(1, 2), true),
         "has a first field that isn't equal to 1, or has a second field that isn't equal to 2"},
        {"blank slot",
         DescribeMatcher<const cards::Slot&>(Matcher<const cards::Slot&>(new IsBlankSlot), true),
         "has a label"},
    });
}

// An explanation is what a matcher says about one value, beyond the description of what it wants.
// Some matchers speak only of a mismatch, others of both outcomes, so the rows mix matching and
// failing calls.
TEST(MatcherTexts, Explanations) {
    // ElementsAre compares the size first: two matchers against these three values give only
    // "which has 3 elements". With equal sizes it names the mismatching element, so for (1,
    // PowerOfTwo(), 5) the text is about element #2, and the bit count that PowerOfTwo reported
    // for 2 is left out.
    const std::vector<int> values = {1, 2, 3};
    // The Pair row uses this entry: key 1 matches, but 10 is not 11, so the explanation names the
    // second field.
    const std::map<int, int> table = {{1, 10}};
    // A named variable, because the Pointee row needs an address to point to.
    const int five = 5;
    // Index 3 gives a width of 6, the value the Property row reports against the expected 4.
    const cards::Slot slot{3, "north"};
    // The unordered rows show three cases. With (1, 2, 7), value 3 and matcher 7 have no partner,
    // so both are listed. With (1, 1, Ge(2)), all have a partner, but values 2 and 3 compete for
    // the last matcher, so at best 2 of 3 pair up. With (Ge(1), 1, AnyOf(1, 3)), value 2 fits only
    // matcher #0, which pushes value 1 to matcher #1 and leaves #2 for value 3. Pointwise reports
    // the first bad pair, (2, 2), as 2 is not less than 2.
    expect_texts({
        {"IsEmpty", explain(IsEmpty(), values), "whose size is 3"},
        {"SizeIs", explain(SizeIs(2), values), "whose size 3 doesn't match"},
        {"ElementsAre count", explain(ElementsAre(1, 2), values), "which has 3 elements"},
        {"ElementsAre element", explain(ElementsAre(1, 5, 3), values),
         "whose element #1 doesn't match"},
        {"ElementsAre explained", explain(ElementsAre(1, PowerOfTwo(), 5), values),
         "whose element #2 doesn't match"},
        {"Unordered count", explain(UnorderedElementsAre(1, 2), values), "which has 3 elements"},
        {"Unordered lonely", explain(UnorderedElementsAre(1, 2, 7), values),
         "where the following matchers don't match any elements:\nmatcher #2: is equal to 7\n"
         "and where the following elements don't match any matchers:\nelement #2: 3"},
        {"Unordered closest", explain(UnorderedElementsAre(1, 1, Ge(2)), values),
         "where no permutation of the elements can satisfy all matchers, and the closest match "
         "is 2 of 3 matchers with the pairings:\n{\n  (element #0, matcher #0),\n"
         "  (element #1, matcher #2)\n}"},
        {"Unordered pairing", explain(UnorderedElementsAre(Ge(1), 1, AnyOf(1, 3)), values),
         "where:\n - element #0 is matched by matcher #1,\n - element #1 is matched by matcher "
         "#0,\n - element #2 is matched by matcher #2"},
        {"Contains", explain(Contains(2), values), "whose element #1 matches"},
        {"Each", explain(Each(Lt(3)), values), "whose element #2 doesn't match"},
        {"Pointee", explain(Pointee(4), &five), "which points to 5 (of type int)"},
        {"Field", explain(Field(&cards::Slot::index, 2), slot),
         "whose given field is 3 (of type int)"},
        {"Property", explain(Property(&cards::Slot::width, 4), slot),
         "whose given property is 6 (of type int)"},
        {"Pair", explain(Pair(1, 11), *table.begin()), "whose second field does not match"},
        {"ResultOf", explain(ResultOf(twice, 8), 3),
         "which is mapped by the given callable to 6 (of type int)"},
        {"DoubleNear", explain(DoubleNear(1.5, 0.25), 2.0), "which is 0.5 from 1.5"},
        {"Pointwise", explain(Pointwise(Lt(), values), std::vector<int>{0, 2, 1}),
         "where the value pair (2, 2) at index #1 don't match"},
        {"Pointwise count", explain(Pointwise(Eq(), values), std::vector<int>{1}),
         "which contains 1 values"},
        {"MATCHER", explain(IsOk(), 3), "where the status is 3"},
        {"interface", explain(PowerOfTwo(), 6), "which has 2 bits set"},
        {"short protocol", explain(IsPositiveMatcher(), -1), "which is not above zero"},
        {"polymorphic", explain(OddSized(), values), "whose size is 3"},
        {"AllOf", explain(AllOf(Gt(0), PowerOfTwo()), 6), "which has 2 bits set"},
    });
}

TEST(Matchers, ComparisonsMatch) {
    int tile = 4;
    int* pointer = &tile;
    int* none = nullptr;
    // A plain value stands for equality, so this asks the same as Eq(4) on the next line.
    EXPECT_THAT(tile, 4);
    EXPECT_THAT(tile, Eq(4));
    EXPECT_THAT(tile, Ne(5));
    EXPECT_THAT(tile, Lt(5));
    EXPECT_THAT(tile, Le(4));
    EXPECT_THAT(tile, Gt(3));
    EXPECT_THAT(tile, Ge(4));
    // The wildcard accepts any value of any type; A and An also accept any value but name the type
    // it must have.
    EXPECT_THAT(tile, _);
    EXPECT_THAT(tile, A<int>());
    EXPECT_THAT(tile, An<int>());
    EXPECT_THAT(none, IsNull());
    EXPECT_THAT(pointer, NotNull());
    // IsNull works on smart pointers too, and the temporary lives until the check is done.
    EXPECT_THAT(std::unique_ptr<int>(), IsNull());
    EXPECT_THAT(true, IsTrue());
    // The int is converted to bool, so 0 counts as false.
    EXPECT_THAT(0, IsFalse());
    // The value is a std::size_t and the operand an int: the matcher does not require the two
    // types to be the same.
    EXPECT_THAT(std::vector<int>{1}.size(), Eq(1));
    ASSERT_THAT(tile, Ge(0));
}

// Each line adds exactly one failure, and none of them stops the test. The value sits on the bound
// of both strict comparisons, as 4 is neither less nor greater than 4.
TEST(Matchers, FailsSevenTimesComparing) {
    const int tile = 4;
    EXPECT_THAT(tile, 5);
    EXPECT_THAT(tile, Ne(4));
    EXPECT_THAT(tile, Lt(4));
    EXPECT_THAT(tile, Gt(4));
    EXPECT_THAT(&tile, IsNull());
    EXPECT_THAT(false, IsTrue());
    // The wildcard matches everything, so its negation can match nothing.
    EXPECT_THAT(tile, Not(_));
}

TEST(Matchers, ReferencesMatchTheObjectItself) {
    int tile = 4;
    int copy = 4;
    // Ref compares addresses, not values, so the matcher must be for int&; a matcher taking int
    // would see a copy. That is why `copy` is rejected although it also holds 4.
    const Matcher<int&> same = Ref(tile);
    EXPECT_TRUE(same.Matches(tile));
    EXPECT_FALSE(same.Matches(copy));
}

TEST(Matchers, FloatingPointMatch) {
    const double third = 1.0 / 3.0;
    const double nan = 0.0 / 0.0;
    // One third cannot be stored exactly, so the product may be off by rounding. DoubleEq
    // tolerates a few units in the last place, which makes the check independent of that.
    EXPECT_THAT(third * 3.0, DoubleEq(1.0));
    EXPECT_THAT(static_cast<float>(third) * 3.0f, FloatEq(1.0f));
    // The distance is about 0.1 and within the 0.2 allowed; here the tolerance is an absolute
    // distance, not a number of units in the last place.
    EXPECT_THAT(1.1, DoubleNear(1.0, 0.2));
    EXPECT_THAT(1.1f, FloatNear(1.0f, 0.2f));
    // NaN compares unequal to itself, so only the NaN-sensitive matchers accept it as equal. The
    // plain DoubleEq below rejects it, which Not turns into a match.
    EXPECT_THAT(nan, NanSensitiveDoubleEq(nan));
    EXPECT_THAT(static_cast<float>(nan), NanSensitiveFloatEq(static_cast<float>(nan)));
    EXPECT_THAT(nan, ::testing::NanSensitiveDoubleNear(nan, 0.1));
    EXPECT_THAT(nan, Not(DoubleEq(nan)));
}

// One failure a line: 0.001 is far beyond rounding error, 0.5 exceeds the allowed 0.25, and NaN
// does not equal NaN without the sensitive matcher.
TEST(Matchers, FailsThreeTimesOnFloatingPoint) {
    EXPECT_THAT(1.0, DoubleEq(1.001));
    EXPECT_THAT(1.5, DoubleNear(1.0, 0.25));
    EXPECT_THAT(0.0 / 0.0, DoubleEq(0.0 / 0.0));
}

TEST(Matchers, StringsMatch) {
    const std::string tile = "North tile";
    const char* text = "North tile";
    EXPECT_THAT(tile, StrEq("North tile"));
    // A C string is compared by its characters, not by its address.
    EXPECT_THAT(text, StrEq("North tile"));
    EXPECT_THAT(tile, StrNe("South tile"));
    EXPECT_THAT(tile, StrCaseEq("north TILE"));
    EXPECT_THAT(tile, StrCaseNe("south TILE"));
    EXPECT_THAT(tile, HasSubstr("th t"));
    EXPECT_THAT(tile, StartsWith("Nor"));
    EXPECT_THAT(tile, EndsWith("tile"));
    // ContainsRegex looks for a match anywhere in the text; the $ ties this one to the end, where
    // "tile" fits as t, il, e.
    EXPECT_THAT(tile, ContainsRegex("t[a-z]+e$"));
    // MatchesRegex must cover the whole string: "N.*" takes "North", and " t.le" takes the rest.
    EXPECT_THAT(tile, MatchesRegex("N.* t.le"));
    EXPECT_THAT(tile, "North tile");
    const char* none = nullptr;
    // A null C string is accepted as a value that differs from every string, so StrNe matches it,
    // and StrEq in the next test fails on it instead of reading through the pointer.
    EXPECT_THAT(none, StrNe("North"));
}

// Several of these come close to a match: "tile" occurs in the text but not at its start, and as a
// regular expression it fits only a part where MatchesRegex wants the whole. The StrCaseNe line
// fails because the strings differ in case alone.
TEST(Matchers, FailsSixTimesOnStrings) {
    const std::string tile = "North tile";
    const char* none = nullptr;
    EXPECT_THAT(tile, StrEq("north tile"));
    EXPECT_THAT(tile, HasSubstr("south"));
    EXPECT_THAT(tile, StartsWith("tile"));
    EXPECT_THAT(tile, MatchesRegex("tile"));
    EXPECT_THAT(none, StrEq("North"));
    EXPECT_THAT(tile, StrCaseNe("NORTH TILE"));
}

TEST(Matchers, ContainersMatch) {
    const std::vector<int> values = {1, 2, 3};
    const std::vector<int> empty;
    // A built-in array can be the container under test as well as the source of expected elements,
    // in ElementsAreArray and Pointwise.
    const int array[] = {1, 2, 3};
    // A set iterates in sorted order, so "east" comes before "west" however they were inserted,
    // and ElementsAre can rely on positions.
    const std::set<std::string> names = {"east", "west"};
    EXPECT_THAT(empty, IsEmpty());
    EXPECT_THAT(std::string(), IsEmpty());
    EXPECT_THAT(values, SizeIs(3));
    EXPECT_THAT(values, SizeIs(Gt(2)));
    EXPECT_THAT(values, ElementsAre(1, Gt(1), _));
    EXPECT_THAT(array, ElementsAre(1, 2, 3));
    EXPECT_THAT(names, ElementsAre("east", StartsWith("w")));
    EXPECT_THAT(values, ElementsAreArray(array));
    EXPECT_THAT(values, ElementsAreArray({1, 2, 3}));
    EXPECT_THAT(values, ElementsAreArray(values.begin(), values.end()));
    EXPECT_THAT(values, UnorderedElementsAre(3, 1, 2));
    // Each matcher must get an element of its own. Only value 1 fits the matcher 1, so Ge(1),
    // which would accept any of them, has to take 2 or 3 and leave the other to AnyOf(2, 3).
    EXPECT_THAT(values, UnorderedElementsAre(Ge(1), 1, AnyOf(2, 3)));
    EXPECT_THAT(values, UnorderedElementsAreArray({2, 3, 1}));
    EXPECT_THAT(values, Contains(2));
    EXPECT_THAT(values, Not(Contains(7)));
    EXPECT_THAT(values, Each(Gt(0)));
    // The actual element is the left operand: the pairs are (1, 2), (2, 3) and (3, 4), and each
    // has to satisfy "less than".
    EXPECT_THAT(values, Pointwise(Lt(), std::vector<int>{2, 3, 4}));
    EXPECT_THAT(values, Pointwise(Eq(), array));
}

// A container gives one failure for each check, however many of its elements are wrong:
// ElementsAreArray({3, 2, 1}) has two bad positions and still counts once.
TEST(Matchers, FailsNineTimesOnContainers) {
    const std::vector<int> values = {1, 2, 3};
    EXPECT_THAT(values, IsEmpty());
    EXPECT_THAT(values, SizeIs(2));
    EXPECT_THAT(values, ElementsAre(1, 2));
    // The right elements in the wrong order; UnorderedElementsAre would accept these, but
    // ElementsAre goes by position.
    EXPECT_THAT(values, ElementsAre(1, 3, 2));
    EXPECT_THAT(values, ElementsAreArray({3, 2, 1}));
    // The single 2 can serve only one of the two equal matchers, and 3 fits none.
    EXPECT_THAT(values, UnorderedElementsAre(1, 2, 2));
    EXPECT_THAT(values, Contains(7));
    EXPECT_THAT(values, Each(Lt(3)));
    // The first two pairs are equal and the last, (3, 4), is not.
    EXPECT_THAT(values, Pointwise(Eq(), std::vector<int>{1, 2, 4}));
}

TEST(Matchers, MembersMatch) {
    const int tile = 4;
    // Pointee dereferences a smart pointer as it does a raw one, and matching leaves the ownership
    // with `owned`.
    const auto owned = std::make_unique<int>(4);
    const cards::Slot slot{3, "north"};
    const std::map<int, std::string> table = {{1, "one"}, {2, "two"}};
    EXPECT_THAT(&tile, Pointee(4));
    EXPECT_THAT(owned, Pointee(Gt(3)));
    EXPECT_THAT(slot, Field(&cards::Slot::index, 3));
    // Field also accepts a pointer to the object and looks through it at the member.
    EXPECT_THAT(&slot, Field(&cards::Slot::label, StartsWith("no")));
    EXPECT_THAT(slot, Property(&cards::Slot::width, 6));
    // The elements of a map are pairs, so Contains hands each pair to Key, which looks at its
    // first half only.
    EXPECT_THAT(table, Contains(Key(2)));
    // Positions are those of the map's key order. The field matchers can be plain values or nested
    // matchers.
    EXPECT_THAT(table, ElementsAre(Pair(1, "one"), Pair(Gt(1), HasSubstr("w"))));
    EXPECT_THAT(tile, ResultOf(twice, 8));
    EXPECT_THAT(tile, Truly([](int n) { return n % 2 == 0; }));
    EXPECT_THAT(tile, AllOf(Gt(1), Lt(5), IsEven()));
    EXPECT_THAT(tile, AnyOf(Lt(1), Eq(4)));
    // Value and Matches use a matcher without recording a failure: Value returns the result at
    // once, while Matches returns a predicate that can be applied later or passed to an algorithm.
    EXPECT_TRUE(::testing::Value(tile, Gt(3)));
    EXPECT_TRUE(::testing::Matches(Lt(5))(tile));
}

TEST(Matchers, FailsEightTimesOnMembers) {
    const int tile = 4;
    const int* none = nullptr;
    const cards::Slot slot{3, "north"};
    const std::pair<int, std::string> entry = {1, "one"};
    EXPECT_THAT(&tile, Pointee(5));
    // A null pointer fails Pointee even with the wildcard inside, since there is no value to hand
    // on; nothing is dereferenced.
    EXPECT_THAT(none, Pointee(_));
    EXPECT_THAT(slot, Field(&cards::Slot::label, IsEmpty()));
    // The width is 3 * 2 = 6, which is not below 6.
    EXPECT_THAT(slot, Property(&cards::Slot::width, Lt(6)));
    EXPECT_THAT(entry, Key(2));
    EXPECT_THAT(entry, Pair(1, "two"));
    EXPECT_THAT(tile, ResultOf(twice, 9));
    // One part is enough to fail AllOf: 4 is above 1 but not below 4. It still counts as one
    // failure.
    EXPECT_THAT(tile, AllOf(Gt(1), Lt(4)));
}

TEST(Matchers, UserMatchersMatch) {
    EXPECT_THAT(4, IsEven());
    EXPECT_THAT(0, IsOk());
    EXPECT_THAT(21, IsDivisibleBy(7));
    EXPECT_THAT(3, InRange(1, 5));
    EXPECT_THAT(123, HasDigits(1, 2, 3));
    EXPECT_THAT(8, PowerOfTwo());
    EXPECT_THAT(3, IsPositiveMatcher());
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_THAT((std::vector<int>{1, 2, 3}), OddSized());
    // The Matcher takes ownership of the new object, which goes away with the last copy of the
    // matcher.
    EXPECT_THAT((cards::Slot{1, ""}), Matcher<const cards::Slot&>(new IsBlankSlot));
    // A matcher kept in a variable can be used many times and nested in others, as in Each below.
    // It rejects 2, which is even but not above 2.
    const Matcher<int> stored = AllOf(IsEven(), Gt(2));
    EXPECT_TRUE(stored.Matches(4));
    EXPECT_FALSE(stored.Matches(2));
    EXPECT_THAT((std::vector<int>{4, 6}), Each(stored));
    // Assigning a plain value to a Matcher builds an equality matcher, here from a string literal
    // and on the next line from an int.
    const Matcher<std::string> named = "north";
    const Matcher<int> four = 4;
    EXPECT_TRUE(named.Matches("north"));
    EXPECT_FALSE(named.Matches("south"));
    EXPECT_TRUE(four.Matches(4));
    EXPECT_FALSE(four.Matches(5));
}

// Each value just misses its rule: 20 leaves 6 when divided by 7, 6 has two bits set, and a vector
// of two has an even size.
TEST(Matchers, FailsFiveTimesWithUserMatchers) {
    EXPECT_THAT(3, IsEven());
    EXPECT_THAT(2, IsOk());
    EXPECT_THAT(20, IsDivisibleBy(7));
    EXPECT_THAT(6, PowerOfTwo());
    EXPECT_THAT((std::vector<int>{1, 2}), OddSized());
}

TEST(Matchers, FailsOnceAssertStops) {
    // ASSERT_THAT returns from the test body on failure, so the identical check after it is not
    // reached and the count stays at one.
    ASSERT_THAT(3, IsEven()) << "the first failure ends the test";
    EXPECT_THAT(3, IsEven());
}

TEST(Matchers, FailsOnceFromAThreadTheTestStarted) {
    // A failure recorded on another thread still counts for the running test. The passing check
    // after it shows that the non-fatal form lets the thread go on.
    std::thread worker([] {
        EXPECT_THAT(3, Eq(4));
        EXPECT_THAT(4, Eq(4));
    });
    // The join has to come before the test ends: the failure must be recorded while this test is
    // current, and destroying a thread that is still joinable terminates the program.
    worker.join();
}

#if __cplusplus >= 201703L
TEST(Matchers, OptionalsAndVariantsMatch) {
    const std::optional<int> some = 4;
    const std::variant<int, std::string> number = 4;
    EXPECT_THAT(some, ::testing::Optional(4));
    EXPECT_THAT(some, ::testing::Optional(Gt(3)));
    EXPECT_THAT(number, ::testing::VariantWith<int>(4));
    // The variant holds an int, so asking for a string fails on the type before the wildcard is
    // consulted, and Not turns that into a match.
    EXPECT_THAT(number, Not(::testing::VariantWith<std::string>(_)));
    // These rows stand here rather than in the tables above because std::optional and std::variant
    // need C++17. An empty optional is explained as "not engaged", while a filled one with the
    // wrong value shows that value.
    expect_texts({
        {"Optional", DescribeMatcher<std::optional<int>>(::testing::Optional(4)),
         "value is equal to 4"},
        {"Optional empty", explain(::testing::Optional(4), std::optional<int>()),
         "which is not engaged"},
        {"Optional mismatch", explain(::testing::Optional(5), some), "whose value 4 doesn't match"},
        {"VariantWith",
         DescribeMatcher<std::variant<int, std::string>>(::testing::VariantWith<int>(4)),
         "is a variant<> with value of type 'int' and the value is equal to 4"},
        {"VariantWith mismatch", explain(::testing::VariantWith<int>(5), number),
         "whose value 4 doesn't match"},
    });
}

TEST(Matchers, FailsThreeTimesOnOptionalsAndVariants) {
    const std::optional<int> none;
    const std::variant<int, std::string> number = 4;
    // The wildcard accepts any value, but Optional first requires that there is one.
    EXPECT_THAT(none, ::testing::Optional(_));
    // The held type is right and only the value differs; on the next line the type is wrong, which
    // no inner matcher can make up for.
    EXPECT_THAT(number, ::testing::VariantWith<int>(5));
    EXPECT_THAT(number, ::testing::VariantWith<std::string>(_));
}
#endif
