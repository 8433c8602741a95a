// The capability expander: each operator, formatted conversions and every error.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "terminfo/capability_expansion.hpp"

namespace {

using qor::expand_capability;
using qor::ExpansionError;

// Expands capability strings with given parameters and compares the resulting bytes or error text.
// An expansion yields a variant that holds either the bytes or an ExpansionError. Tables of
// successful cases go through expect_expansions(), which treats an error as a failure, while the
// error cases have a table and loop of their own. A string that breaks off in the middle of a
// sequence belongs to the successes: it yields the output written so far. The last test checks
// that variables and stack do not carry over from one call to the next.
struct Case {
    std::string capability;
    std::vector<std::int32_t> parameters;
    std::string expected;
};

void expect_expansions(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const qor::Expansion result = expand_capability(c.capability, c.parameters);
        const auto* bytes = std::get_if<std::string>(&result);
        // An unexpected error is recorded with its text and the loop goes on, so one bad case does
        // not hide the results of those after it.
        if (bytes == nullptr) {
            ADD_FAILURE() << c.capability << ": " << std::get<ExpansionError>(result).text;
        } else {
            EXPECT_EQ(*bytes, c.expected) << c.capability;
        }
    }
}

// %i adds 1 to the first two parameters and leaves the third, so 1, 2, 3 print as 2;3;3, and
// 2147483647 wraps to -2147483648. A character constant is pushed as an unsigned byte, so \xff
// gives 255 and not -1. An empty %{} pushes 0.
TEST(CapabilityExpansion, CopiesTextAndPushesValues) {
    expect_expansions({
        {"plain \x1b[0m", {}, "plain \x1b[0m"},
        {"", {}, ""},
        {"100%%", {}, "100%"},
        {"%p1%d", {3}, "3"},
        {"\x1b[3%p1%dm", {2}, "\x1b[32m"},
        {"%p9%d%p2%d", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "92"},
        {"%p4%d", {1}, "0"},  // parameters not given are 0
        {"%p1%d", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "1"},
        {"%'A'%d", {}, "65"},
        {"%'\xff'%d", {}, "255"},
        {"%{0}%d%{2147483647}%d", {}, "02147483647"},
        {"%{}%d", {}, "0"},
        {"%p1%PA%gA%d%p2%Pz%gz%d", {7, 9}, "79"},
        {"%gB%gb%d%d", {}, "00"},  // variables start at 0
        {"%i%p1%d;%p2%d;%p3%d", {1, 2, 3}, "2;3;3"},
        {"%i%p1%d", {2147483647}, "-2147483648"},
    });
}

// %c keeps the low 8 bits of the number: 321 is 256 + 65 and writes A, and -1 writes \xff. Zero is
// the exception and becomes \x80.
TEST(CapabilityExpansion, WritesCharacters) {
    expect_expansions({
        {"%'x'%c", {}, "x"},
        {"%{0}%c", {}, "\x80"},  // a zero byte would cut the sequence short
        {"%{321}%c", {}, "A"},   // the low byte
        {"%{0}%{1}%-%c", {}, "\xff"},
    });
}

// The value pushed last is the right operand, so pushing 2 and then 3 gives 2 - 3 = -1. Results
// wrap at 32 bits: 65536 * 65536 is 2^32 and leaves 0.
TEST(CapabilityExpansion, ComputesArithmeticAndLogic) {
    // The smallest number is built as 0 - 2147483647 - 1, since a constant may not exceed
    // 2147483647. Dividing it by -1 must give itself, with remainder 0; plain signed division in
    // C++ would overflow there. Negative values count as false in the logical operators, so -5 %O
    // 0 gives 0.
    expect_expansions({
        {"%{2}%{3}%-%d", {}, "-1"},
        {"%{2}%{3}%+%d", {}, "5"},
        {"%{6}%{7}%*%d", {}, "42"},
        {"%{7}%{2}%/%d", {}, "3"},
        {"%{7}%{2}%m%d", {}, "1"},
        {"%{0}%{7}%-%{2}%/%d", {}, "-3"},  // division truncates
        {"%{0}%{7}%-%{2}%m%d", {}, "-1"},
        {"%{2147483647}%{1}%+%d", {}, "-2147483648"},
        {"%{0}%{2147483647}%-%{3}%-%d", {}, "2147483646"},
        {"%{65536}%{65536}%*%d", {}, "0"},
        {"%{0}%{2147483647}%-%{1}%-%{0}%{1}%-%/%d", {}, "-2147483648"},
        {"%{0}%{2147483647}%-%{1}%-%{0}%{1}%-%m%d", {}, "0"},
        {"%{12}%{10}%&%d %{12}%{10}%^%d %{12}%{10}%|%d", {}, "8 6 14"},
        {"%{3}%{3}%=%d%{3}%{4}%=%d", {}, "10"},
        {"%{3}%{4}%<%d%{4}%{3}%<%d", {}, "10"},
        {"%{4}%{3}%>%d%{3}%{4}%>%d", {}, "10"},
        {"%{1}%{2}%A%d%{1}%{0}%A%d", {}, "10"},
        {"%{0}%{2}%O%d%{0}%{0}%O%d%{0}%{5}%-%{0}%O%d", {}, "100"},
        {"%{0}%{5}%-%!%d%{0}%!%d%{5}%!%d", {}, "110"},  // %! of -5 is 1
        {"%{0}%~%d%{5}%~%d", {}, "-1-6"},
    });
}

// %d is signed, while octal and hexadecimal show the 32-bit pattern as an unsigned number: -1 is
// ffffffff and -2 is FFFFFFFE.
TEST(CapabilityExpansion, WritesNumbersInEachBase) {
    expect_expansions({
        {"%{0}%{42}%-%d", {}, "-42"},
        {"%{8}%o %{255}%x %{255}%X", {}, "10 ff FF"},
        {"%{0}%{1}%-%o", {}, "37777777777"},
        {"%{0}%{1}%-%x", {}, "ffffffff"},
        {"%{0}%{2}%-%X", {}, "FFFFFFFE"},
    });
}

// The colon lets the flags + and - follow the percent sign without being read as the operators %+
// and %-. Widths and precisions up to 65534 are accepted: width 65534 puts 65533 spaces before a
// single digit, and 65535 is an overflow in the error table.
TEST(CapabilityExpansion, FormatsWithFlagsWidthAndPrecision) {
    // The results differ from printf in places. With the + flag the sign uses up one digit of the
    // precision, so 5 with .3 gives +05 and not +005, yet without the flag -5 gives -005. %#o of 0
    // gives 00, and %.0d of 0 still prints 0.
    expect_expansions({
        {"%p1%:+.3d", {5}, "+05"},
        {"%p1%:+.3d", {-5}, "-05"},
        {"%p1%.3d", {-5}, "-005"},
        {"%p1%.3d", {5}, "005"},
        {"%p1%:+d", {0}, "+0"},
        {"%p1% d", {5}, " 5"},
        {"%p1% d", {-5}, "-5"},
        {"%p1% .2d", {5}, " 05"},
        {"%p1%:-5d|", {42}, "42   |"},
        {"%p1%5d|", {42}, "   42|"},
        {"%p1%:-+5d|", {42}, "+42  |"},
        {"%p1%2d", {12345}, "12345"},
        {"%p1%#o", {8}, "010"},
        {"%p1%#o", {0}, "00"},
        {"%p1%#.4o", {8}, "0010"},
        {"%p1%.4o", {8}, "0010"},
        {"%p1%#x", {255}, "0xff"},
        {"%p1%#X", {255}, "0XFF"},
        {"%p1%#x", {0}, "0"},
        {"%p1%#.4x", {255}, "0x00ff"},
        {"%p1%#6x|", {255}, "  0xff|"},
        {"%p1%:#-6x|", {255}, "0xff  |"},
        {"%p1%.0d", {0}, "0"},
        {"%p1%65534d", {1}, std::string(65533, ' ') + "1"},
        {"%p1%.65534d", {1}, std::string(65533, '0') + "1"},
    });
}

// A false %t skips to the %e or %; of its own level, so a nested %? has to be counted while
// skipping. With parameter 5 both comparisons in the chain fail and the last %e branch prints
// "other". A skipped branch without %; runs to the end of the string.
TEST(CapabilityExpansion, FollowsConditions) {
    expect_expansions({
        {"%?%p1%t<yes>%;.", {1}, "<yes>."},
        {"%?%p1%t<yes>%;.", {0}, "."},
        {"%?%p1%t<yes>%e<no>%;.", {0}, "<no>."},
        {"%?%p1%t<yes>%e<no>%;.", {7}, "<yes>."},
        {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {2}, "two"},
        {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {5}, "other"},
        {"%?%p1%t%?%p2%ta%eb%;%ec%;.", {0, 1}, "c."},  // the nested %e is passed over
        {"%?%p1%t%?%p2%ta%eb%;%ec%;.", {1, 0}, "b."},
        {"%?%p1%ta%%;b%;.", {0}, "."},  // %% inside a skipped branch is no %;
        {"%?%{0}%tskipped to the end", {}, ""},
    });
}

// Each string ends before its sequence is complete, and the text in front of it is still returned.
// A wrong character in the same position is an error instead, as with "%'ab'" in the next test.
TEST(CapabilityExpansion, StopsQuietlyAtAnUnfinishedSequence) {
    expect_expansions({
        {"ab%", {}, "ab"},
        {"ab%p", {}, "ab"},
        {"ab%P", {}, "ab"},
        {"ab%g", {}, "ab"},
        {"ab%'", {}, "ab"},
        {"ab%'x", {}, "ab"},
        {"ab%{12", {}, "ab"},
        {"ab%p1%:", {}, "ab"},
        {"ab%p1%.3", {}, "ab"},
    });
}

// Each case gets the single parameter 1, so "%p1" puts a number on the stack and its absence
// leaves the stack empty. The empty stack is reported before the type: "%l" alone complains of the
// stack, "%p1%l" of the number. Flags must come before width and precision, which is why "%5#d"
// and "%.5-d" are invalid.
TEST(CapabilityExpansion, ReportsEachError) {
    const struct {
        std::string capability;
        const char* error;
    } cases[] = {
        {"%d", "stack is empty"},
        {"%p1%+", "stack is empty"},
        {"%c", "stack is empty"},
        {"%!", "stack is empty"},
        {"%t", "stack is empty"},
        {"%PA", "stack is empty"},
        {"%:5d", "stack is empty"},
        {"%l", "stack is empty"},
        {"%p1%l", "a non-str was used with %l"},
        {"%s", "stack is empty"},
        {"%p1%s", "non-number on stack with %s"},
        {"%p1%:-5s", "non-number on stack with %s"},
        {"%px", "bad param number"},
        {"%p0", "bad param number"},
        {"%p1%P1", "bad variable name in %P"},
        {"%g%", "bad variable name in %g"},
        {"%'ab'", "malformed character constant"},
        {"%{2147483648}", "int constant too large"},
        {"%{99999999999999999999}", "int constant too large"},
        {"%{12a}", "bad int constant"},
        {"%{-1}", "bad int constant"},
        {"%p1%65535d", "format width overflow"},
        {"%p1%99999999999999999999999d", "format width overflow"},
        {"%p1%.65535d", "format precision overflow"},
        {"%p1%.99999999999999999999999d", "format precision overflow"},
        {"%p1%:q", "invalid format specifier"},
        {"%p1%5#d", "invalid format specifier"},
        {"%p1%.5-d", "invalid format specifier"},
        {"%p1%.5.d", "invalid format specifier"},
        {"%p1%{0}%/", "division by zero"},
        {"%p1%{0}%m", "remainder by zero"},
        {"%z", "unrecognized format option z"},
        {"\x1b[3%p1%zm", "unrecognized format option z"},
        {"%\xe9", "unrecognized format option \xc3\xa9"},  // shown as the character U+00E9
    };
    for (const auto& c : cases) {
        const qor::Expansion result = expand_capability(c.capability, std::vector<std::int32_t>{1});
        const auto* error = std::get_if<ExpansionError>(&result);
        // The next line dereferences the pointer, so a case that expands without error has to end
        // the test here.
        ASSERT_NE(error, nullptr) << c.capability;
        EXPECT_EQ(error->text, c.error) << c.capability;
    }
}

// The first call sets variables A and a to 5, and the second must read both as 0. The third leaves
// a 5 on the stack, and the %d after it must still find the stack empty.
TEST(CapabilityExpansion, StartsEachExpansionAfresh) {
    expect_expansions({{"%p1%PA%p1%Pa", {5}, ""}});
    expect_expansions({{"%gA%d%ga%d", {}, "00"}});
    expect_expansions({{"%p1", {5}, ""}});
    const qor::Expansion next = expand_capability("%d");
    ASSERT_TRUE(std::holds_alternative<ExpansionError>(next));
}

}  // namespace
