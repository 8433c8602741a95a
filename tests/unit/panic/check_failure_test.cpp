// Checks: which pass, and the panic message and location of those that fail.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "panic/panic.hpp"
#include "panic/test_context.hpp"
#include "qor/check.hpp"

namespace qor_api_test {

// A type {fmt} cannot format.
struct Opaque {
    int id = 0;
    bool operator==(const Opaque&) const = default;
};

// A type that prints itself to a stream only.
struct Streamed {
    int id = 0;
    bool operator==(const Streamed&) const = default;
};

// Has to stay in the namespace of Streamed, because argument-dependent lookup is how code
// elsewhere finds it.
std::ostream& operator<<(std::ostream& stream, const Streamed& value) {
    return stream << "Streamed #" << value.id;
}

// The underlying type is a character type, so the expected "left: 1" and "right: 2" also show that
// the values print as numbers, not as characters.
enum class Lane : unsigned char { north = 1, south = 2 };
enum Corner { top_left, top_right };

}  // namespace qor_api_test

namespace {

// What a failed check left behind: the text carried by the panic itself, and the report written
// while it was raised.
struct Failure {
    std::string message;
    //! The panic report as the test's captured output received it.
    std::string report;
};

// Runs `check` in a test context that captures, so the panic report lands there.
std::optional<Failure> run_check(const std::function<void()>& check) {
    // Held here as well as by the context, so the captured output can still be read after the
    // scope has ended.
    const auto capture = std::make_shared<qor::CaptureBuffer>();
    std::optional<qor::FailurePayload> payload;
    {
        // The context is in force only inside this block, so the check must run here for its
        // report to land in `capture`.
        const qor::TestContextScope scope(
            std::make_shared<qor::TestContext>(qor::TestIdentity{.name = "checks"}, capture));
        // Holds the payload if the check panicked and stays empty if it returned normally; that is
        // how callers tell a failed check from one that held.
        payload = qor::catch_panic(check);
    }
    if (!payload)
        return std::nullopt;
    // A payload without text gives the placeholder, so the caller's comparison of messages fails
    // with something readable.
    return Failure{std::string(payload->text().value_or("<not a text>")), capture->contents()};
}

// `what` only labels a case in the test's output; `message` is compared whole, line breaks
// included.
struct FailingCase {
    const char* what;
    std::function<void()> check;
    std::string message;
};

// The expected texts quote the operands as written in the source, joined by the operator the macro
// stands for: QOR_CHECK_EQ(one + one, 3) reads `one + one == 3`. Rewording an operand therefore
// means changing its expected message too. A custom message goes after "failed: " and before the
// two values.
TEST(Check, FailingChecksPanicWithTheExpressionAndBothValues) {
    const int one = 1;
    const bool ready = true;
    const char* no_text = nullptr;
    const std::string text = "x";
    // The lambdas capture the locals above by reference and run in the loop below, so those locals
    // must outlive the vector. The first case joins two conditions with `&&`, and its message has
    // the expression alone, without left and right values.
    const std::vector<FailingCase> cases = {
        {"condition", [&] { QOR_CHECK(ready && one == 2); }, "check `ready && one == 2` failed"},
        {"condition with a message", [&] { QOR_CHECK(!ready, "tile {} busy", 7); },
         "check `!ready` failed: tile 7 busy"},
        {"plain boolean", [&] { QOR_CHECK(!ready); }, "check `!ready` failed"},
        {"equal", [&] { QOR_CHECK_EQ(one + one, 3); },
         "check `one + one == 3` failed\n  left: 2\n right: 3"},
        {"equal with a message", [&] { QOR_CHECK_EQ(one, 2, "after {} tries", 3); },
         "check `one == 2` failed: after 3 tries\n  left: 1\n right: 2"},
        {"not equal", [&] { QOR_CHECK_NE(one, 1); },
         "check `one != 1` failed\n  left: 1\n right: 1"},
        {"less", [&] { QOR_CHECK_LT(one, 1); }, "check `one < 1` failed\n  left: 1\n right: 1"},
        {"less or equal", [&] { QOR_CHECK_LE(one, 0); },
         "check `one <= 0` failed\n  left: 1\n right: 0"},
        {"greater", [&] { QOR_CHECK_GT(one, 1); }, "check `one > 1` failed\n  left: 1\n right: 1"},
        {"greater or equal", [&] { QOR_CHECK_GE(one, 2); },
         "check `one >= 2` failed\n  left: 1\n right: 2"},
        {"mixed signedness by value", [&] { QOR_CHECK_GT(-1, 0u); },
         "check `-1 > 0u` failed\n  left: -1\n right: 0"},
        {"texts quoted and escaped", [&] { QOR_CHECK_EQ(std::string("a\nb"), "a\"b"); },
         "check `std::string(\"a\\nb\") == \"a\\\"b\"` failed\n  left: \"a\\nb\"\n right: "
         "\"a\\\"b\""},
        {"characters quoted", [&] { QOR_CHECK_EQ('a', 'b'); },
         "check `'a' == 'b'` failed\n  left: 'a'\n right: 'b'"},
        {"ranges",
         [&] {
             // The parentheses around the braces are needed: the preprocessor does not treat
             // braces as grouping, so the comma in a bare {1, 2} would split the macro's
             // arguments.
             QOR_CHECK_EQ(std::vector<int>({1, 2}), std::vector<int>({1}));
         },
         "check `std::vector<int>({1, 2}) == std::vector<int>({1})` failed\n  left: [1, 2]\n "
         "right: [1]"},
        {"null texts", [&] { QOR_CHECK_NE(no_text, nullptr); },
         "check `no_text != nullptr` failed\n  left: nullptr\n right: nullptr"},
        {"enumerations by value",
         [&] { QOR_CHECK_EQ(qor_api_test::Lane::north, qor_api_test::Lane::south); },
         "check `qor_api_test::Lane::north == qor_api_test::Lane::south` failed\n"
         "  left: 1\n right: 2"},
        {"unscoped enumerations by value",
         [&] { QOR_CHECK_EQ(qor_api_test::top_right, qor_api_test::top_left); },
         "check `qor_api_test::top_right == qor_api_test::top_left` failed\n"
         "  left: 1\n right: 0"},
        {"optionals", [&] { QOR_CHECK_EQ(std::optional<int>(4), std::nullopt); },
         "check `std::optional<int>(4) == std::nullopt` failed\n  left: 4\n right: nullopt"},
        {"empty optionals", [&] { QOR_CHECK_EQ(std::optional<std::string>(), "x"); },
         "check `std::optional<std::string>() == \"x\"` failed\n  left: nullopt\n right: \"x\""},
        {"printed to a stream",
         [&] { QOR_CHECK_EQ(qor_api_test::Streamed{1}, qor_api_test::Streamed{2}); },
         "check `qor_api_test::Streamed{1} == qor_api_test::Streamed{2}` failed\n"
         "  left: Streamed #1\n right: Streamed #2"},
        {"C strings by their text", [&] { QOR_CHECK_EQ(no_text, text.c_str()); },
         "check `no_text == text.c_str()` failed\n  left: nullptr\n right: \"x\""},
        {"types without a format",
         [&] { QOR_CHECK_EQ(qor_api_test::Opaque{1}, qor_api_test::Opaque{2}); },
         "check `qor_api_test::Opaque{1} == qor_api_test::Opaque{2}` failed\n"
         "  left: <unprintable qor_api_test::Opaque>\n right: <unprintable qor_api_test::Opaque>"},
    };
    // ASSERT_TRUE ends the whole test at the first check that did not panic, since the next line
    // dereferences the result. A wrong message is only recorded, and the remaining cases still
    // run.
    for (const auto& c : cases) {
        const auto failure = run_check(c.check);
        ASSERT_TRUE(failure.has_value()) << c.what;
        EXPECT_EQ(failure->message, c.message) << c.what;
    }
}

TEST(Check, HoldingChecksDoNotPanic) {
    // The mixed-sign pairs hold only if compared by mathematical value. With the built-in `<`, -1
    // would convert to the largest unsigned value and `-1 < 0u` would be false.
    const std::vector<std::function<void()>> checks = {
        [] { QOR_CHECK(true); },
        [] { QOR_CHECK(1 < 2, "never formatted {}", 1); },
        [] { QOR_CHECK_EQ(std::size_t{3}, 3); },
        [] { QOR_CHECK_EQ(std::string("x"), "x"); },
        [] { QOR_CHECK_NE(1, 2); },
        [] { QOR_CHECK_LT(-1, 0u); },
        [] { QOR_CHECK_LE(2, 2); },
        [] { QOR_CHECK_GT(0u, -1); },
        [] { QOR_CHECK_GE(2, 2); },
        [] { QOR_CHECK_LE(1.5, 2.0); },
    };
    // These checks carry no label, so the index identifies one that panicked; inserting a check in
    // the middle shifts the numbers after it.
    for (std::size_t i = 0; i < checks.size(); ++i) {
        EXPECT_EQ(run_check(checks[i]).has_value(), false) << "check #" << i;
    }
}

// A comparison inside QOR_CHECK and QOR_EXPECT shows both sides, as the
// two-operand forms do.
TEST(Check, ComparisonConditionsShowBothValues) {
    const int one = 1;
    const std::string tile = "t1";
    // Here the macro receives one condition and still has to report both operands. `-1 >= 0u` must
    // fail as it does in the two-operand form, although the built-in comparison converts -1 to the
    // largest unsigned value and yields true.
    const std::vector<FailingCase> cases = {
        {"equal", [&] { QOR_CHECK(one + one == 3); },
         "check `one + one == 3` failed\n  left: 2\n right: 3"},
        {"not equal", [&] { QOR_CHECK(one != 1, "tile {}", 4); },
         "check `one != 1` failed: tile 4\n  left: 1\n right: 1"},
        {"less", [&] { QOR_CHECK(one < 1); }, "check `one < 1` failed\n  left: 1\n right: 1"},
        {"less or equal", [&] { QOR_CHECK(one <= 0); },
         "check `one <= 0` failed\n  left: 1\n right: 0"},
        {"greater", [&] { QOR_CHECK(one > 1); }, "check `one > 1` failed\n  left: 1\n right: 1"},
        {"greater or equal", [&] { QOR_CHECK(-1 >= 0u); },
         "check `-1 >= 0u` failed\n  left: -1\n right: 0"},
        {"texts", [&] { QOR_CHECK(tile == "t2"); },
         "check `tile == \"t2\"` failed\n  left: \"t1\"\n right: \"t2\""},
        {"C strings by their text", [&] { QOR_CHECK(tile.c_str() != std::string("t1")); },
         "check `tile.c_str() != std::string(\"t1\")` failed\n  left: \"t1\"\n right: \"t1\""},
    };
    for (const auto& c : cases) {
        const auto failure = run_check(c.check);
        ASSERT_TRUE(failure.has_value()) << c.what;
        EXPECT_EQ(failure->message, c.message) << c.what;
    }
}

TEST(Check, CStringsCompareByTextWithOtherText) {
    // A separate buffer with the same characters as `text`. Comparing the two pointers would say
    // they differ, so the equality checks below pass only if the characters are compared.
    const std::string copy = "tile";
    const char* text = "tile";
    // A null C string equals another null, differs from any text here and orders before it:
    // `no_text < text` holds, and comparing it with "tile" for equality panics.
    const char* no_text = nullptr;
    const char array[] = "tile";
    const std::vector<std::function<void()>> holding = {
        [&] { QOR_CHECK_EQ(text, copy.c_str()); },
        [&] { QOR_CHECK(text == copy.c_str()); },
        [&] { QOR_CHECK_EQ(array, text); },
        [&] { QOR_CHECK_EQ(copy, text); },
        [&] { QOR_CHECK_NE(no_text, text); },
        [&] { QOR_CHECK_LT(no_text, text); },
        [&] { QOR_CHECK_LT(text, "tilf"); },
        [&] { QOR_CHECK_EQ(no_text, static_cast<const char*>(nullptr)); },
    };
    for (std::size_t i = 0; i < holding.size(); ++i)
        EXPECT_FALSE(run_check(holding[i]).has_value()) << "check #" << i;
    EXPECT_TRUE(run_check([&] { QOR_CHECK_EQ(no_text, copy.c_str()); }).has_value());
}

TEST(Check, PointersShowAsAddresses) {
    int tile = 0;
    int* address = &tile;
    int* none = nullptr;
    // A pointer to something other than characters is compared and shown as an address; a null one
    // prints as nullptr, not as 0x0.
    const auto failure = run_check([&] { QOR_CHECK_EQ(address, none); });
    ASSERT_TRUE(failure.has_value());
    // The address differs from run to run, so the expected text is built from the pointer with the
    // same hexadecimal form, 0x prefix included.
    EXPECT_EQ(failure->message,
              fmt::format("check `address == none` failed\n  left: {:#x}\n right: nullptr",
                          reinterpret_cast<std::uintptr_t>(address)));
}

TEST(Check, DecomposedConditionsEvaluateEachOperandOnce) {
    int left_evaluations = 0;
    int right_evaluations = 0;
    // The left side becomes 1 and the right side 1 + 1 = 2, so the check fails and has to print
    // both. Counters still at 1 afterwards show that printing reused the values instead of
    // evaluating the operands again.
    const auto failure =
        run_check([&] { QOR_CHECK(++left_evaluations == ++right_evaluations + 1); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message,
              "check `++left_evaluations == ++right_evaluations + 1` failed\n  left: 1\n right: 2");
    EXPECT_EQ(left_evaluations, 1);
    EXPECT_EQ(right_evaluations, 1);
    // The right side of `&&` is not evaluated when the left side is false.
    const int* none = nullptr;
    // If the macro evaluated both sides of `&&`, this would dereference a null pointer. The false
    // left side alone makes the check fail.
    EXPECT_TRUE(run_check([&] { QOR_CHECK(none != nullptr && *none == 1); }).has_value());
    // The same for `||`: the true left side decides, so the check holds without touching `*none`.
    EXPECT_FALSE(run_check([&] { QOR_CHECK(none == nullptr || *none == 1); }).has_value());
}

TEST(Check, EvaluatesEachOperandOnceAndTheMessageOnlyOnFailure) {
    int left_evaluations = 0;
    int right_evaluations = 0;
    int messages = 0;
    // Both counters go from 0 to 1, so the check holds, and `messages` staying at 0 shows that the
    // message arguments were not evaluated.
    EXPECT_FALSE(run_check(
        [&] { QOR_CHECK_EQ(++left_evaluations, ++right_evaluations, "{}", ++messages); }));
    EXPECT_EQ(left_evaluations, 1);
    EXPECT_EQ(right_evaluations, 1);
    EXPECT_EQ(messages, 0);

    // The left counter is now 2, which makes "not equal to 2" fail, so the message is built this
    // time, once.
    EXPECT_TRUE(run_check([&] { QOR_CHECK_NE(++left_evaluations, 2, "{}", ++messages); }));
    EXPECT_EQ(left_evaluations, 2);
    EXPECT_EQ(messages, 1);
}

TEST(Check, ReportsTheCallersLine) {
    std::uint32_t line = 0;
    const auto failure = run_check([&] {
        // Names the line right below, so the two statements must stay adjacent, with nothing
        // inserted between them.
        line = __LINE__ + 1;
        QOR_CHECK_EQ(1, 2);
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->report.find(fmt::format("check_failure_test.cpp:{}:", line)),
              std::string::npos)
        << failure->report;
    // The message must appear in the report in one piece, with both values and a closing line
    // break.
    EXPECT_NE(failure->report.find("check `1 == 2` failed\n  left: 1\n right: 2\n"),
              std::string::npos)
        << failure->report;
}

}  // namespace
