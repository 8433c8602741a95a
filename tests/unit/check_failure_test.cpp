// Checks: which pass, and the panic message and location of those that fail.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panic/panic.hpp"
#include "panic/test_context.hpp"
#include "qor/check.hpp"

namespace qor_api_test {

// A type {fmt} cannot format.
struct Opaque {
    // The value plays no part in the failure text; it only lets two objects compare unequal.
    int id = 0;
    // Equality is all that `QOR_CHECK_EQ` asks of this type. With no formatter, a failing check
    // prints `<unprintable qor_api_test::Opaque>` for both sides instead of failing to compile.
    bool operator==(const Opaque&) const = default;
};

}  // namespace qor_api_test

namespace {

// What one failed check leaves behind. The payload's text is the message alone, while the report
// also carries the source location, so the tests compare the first exactly and search the second.
struct Failure {
    std::string message;
    //! The panic report as the test's captured output received it.
    std::string report;
};

// Runs `check` in a test context that captures, so the panic report lands there.
std::optional<Failure> run_check(const std::function<void()>& check) {
    // Shared with the context, so its contents can still be read after the context has ended.
    const auto capture = std::make_shared<qor::CaptureBuffer>();
    std::optional<qor::FailurePayload> payload;
    {
        // The block limits the context to the check itself; whatever GoogleTest does with the
        // result happens outside it.
        const qor::TestContextScope scope(
            std::make_shared<qor::TestContext>(qor::TestIdentity{.name = "checks"}, capture));
        payload = qor::catch_panic(check);
    }
    // No payload means that the check returned normally; callers read `nullopt` as "the check
    // held".
    if (!payload)
        return std::nullopt;
    // A payload without text turns into a marker, which then shows up as a plain mismatch in the
    // comparison.
    return Failure{std::string(payload->text().value_or("<not a text>")), capture->contents()};
}

struct FailingCase {
    const char* what;
    std::function<void()> check;
    std::string message;
};

// The text between backquotes is the source spelling of the operands with the operator put between
// them, so respelling an operand in a row changes its expected message too.
TEST(Check, FailingChecksPanicWithTheExpressionAndBothValues) {
    // A named constant separates spelling from value: `one + one` appears as written, while the
    // `left:` line shows 2.
    const int one = 1;
    const bool ready = true;
    const char* no_text = nullptr;
    const std::vector<FailingCase> cases = {
        {"condition", [&] { QOR_CHECK(one + one == 3); }, "check `one + one == 3` failed"},
        {"condition with a message", [&] { QOR_CHECK(!ready, "tile {} busy", 7); },
         "check `!ready` failed: tile 7 busy"},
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
             // The parentheses around the braces keep the comma in `{1, 2}` from splitting the
             // macro argument; `std::vector<int>{1, 2}` would reach the macro as two arguments.
             QOR_CHECK_EQ(std::vector<int>({1, 2}), std::vector<int>({1}));
         },
         "check `std::vector<int>({1, 2}) == std::vector<int>({1})` failed\n  left: [1, 2]\n "
         "right: [1]"},
        {"null texts", [&] { QOR_CHECK_NE(no_text, nullptr); },
         "check `no_text != nullptr` failed\n  left: nullptr\n right: nullptr"},
        {"types without a format",
         [&] { QOR_CHECK_EQ(qor_api_test::Opaque{1}, qor_api_test::Opaque{2}); },
         "check `qor_api_test::Opaque{1} == qor_api_test::Opaque{2}` failed\n"
         "  left: <unprintable qor_api_test::Opaque>\n right: <unprintable qor_api_test::Opaque>"},
    };
    for (const auto& c : cases) {
        const auto failure = run_check(c.check);
        // Stops before the next line reads an empty optional when a check wrongly held.
        ASSERT_TRUE(failure.has_value()) << c.what;
        EXPECT_EQ(failure->message, c.message) << c.what;
    }
}

TEST(Check, HoldingChecksDoNotPanic) {
    // The pairs of mixed signedness hold by mathematical value. The built-in `-1 < 0u` is false,
    // because -1 converts to the largest unsigned value first.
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
    for (std::size_t i = 0; i < checks.size(); ++i) {
        EXPECT_EQ(run_check(checks[i]).has_value(), false) << "check #" << i;
    }
}

TEST(Check, EvaluatesEachOperandOnceAndTheMessageOnlyOnFailure) {
    int left_evaluations = 0;
    int right_evaluations = 0;
    int messages = 0;
    // Both counters go from 0 to 1, so the operands are equal and the check holds. The message
    // argument has a side effect as well, which shows whether it was evaluated.
    EXPECT_FALSE(run_check(
        [&] { QOR_CHECK_EQ(++left_evaluations, ++right_evaluations, "{}", ++messages); }));
    EXPECT_EQ(left_evaluations, 1);
    EXPECT_EQ(right_evaluations, 1);
    EXPECT_EQ(messages, 0);

    // The left counter goes from 1 to 2, so "not equal to 2" fails and the message is needed
    // exactly once.
    EXPECT_TRUE(run_check([&] { QOR_CHECK_NE(++left_evaluations, 2, "{}", ++messages); }));
    EXPECT_EQ(left_evaluations, 2);
    EXPECT_EQ(messages, 1);
}

TEST(Check, ReportsTheCallersLine) {
    std::uint32_t line = 0;
    const auto failure = run_check([&] {
        // The check must stay on the very next line, or the recorded number no longer names it.
        line = __LINE__ + 1;
        QOR_CHECK_EQ(1, 2);
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->report.find(fmt::format("check_failure_test.cpp:{}:", line)),
              std::string::npos)
        << failure->report;
    EXPECT_NE(failure->report.find("check `1 == 2` failed\n  left: 1\n right: 2\n"),
              std::string::npos)
        << failure->report;
}

}  // namespace
