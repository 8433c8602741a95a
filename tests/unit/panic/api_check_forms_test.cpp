// The exception and tolerance checks, and the QOR_EXPECT forms that record a
// failure and go on: which pass, their messages, what they record and where.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "panic/panic.hpp"
#include "panic/test_context.hpp"
#include "panic/thread_identity.hpp"
#include "qor/check.hpp"
#include "qor/panic.hpp"

namespace {

// Derives from std::runtime_error so that a check naming the base class can be tried with it.
struct TileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Holds copies of what a run left behind, because run_code gives up its own hold on the test
// context when it returns.
struct CodeRun {
    //! The panic's message, when the code panicked.
    std::optional<std::string> panic;
    //! What the captured output received.
    std::string output;
    // Stays zero for a run without a test context, since there is no record to read.
    std::size_t recorded = 0;
    std::optional<qor::PanicLocation> first_recorded;
};

// Runs `code` as a test's body runs: with a test context that captures its
// output and records its failed checks (no context when `in_a_test` is false).
CodeRun run_code(const std::function<void()>& code, bool in_a_test = true) {
    // A null context stands for code that runs outside a test.
    const auto context =
        in_a_test ? std::make_shared<qor::TestContext>(qor::TestIdentity{.name = "checks"},
                                                       std::make_shared<qor::CaptureBuffer>())
                  : nullptr;
    std::optional<qor::FailurePayload> payload;
    {
        // The scope must be in place before the code runs and ends with this block, so the context
        // is current only while the code and its panic are handled.
        const qor::TestContextScope scope(context);
        payload = qor::catch_panic(code);
    }
    CodeRun run;
    // A panic whose payload is not text still has to count as a panic, so it gets a placeholder
    // instead of an empty result.
    if (payload)
        run.panic = std::string(payload->text().value_or("<not a text>"));
    // Output and records are read only after the code has ended, when nothing more is added to
    // them.
    if (context) {
        run.output = context->capture()->contents();
        run.recorded = context->checks().count();
        run.first_recorded = context->checks().first();
    }
    return run;
}

// Pairs a check that must fail with the complete message expected of it; the short description
// only identifies the case in the test's output.
struct FailingCase {
    const char* what;
    std::function<void()> check;
    std::string message;
};

// The quotes in the text show that the failure message escapes what an exception says.
void throws_tile_error() {
    throw TileError("tile 9 \"gone\"");
}

// An int carries no message, so a failed check can report only its type.
void throws_int() {
    throw 7;
}

// Ends normally, which makes each check that expects an exception fail.
void returns() {}

// A near check fails whenever the difference is not within the tolerance. That covers NaN, which
// compares false with everything, and opposite infinities, whose difference is infinite. The
// printed difference is the computed one, so 0.52 - 0.5 shows its rounding error.
TEST(CheckForms, FailingThrowsAndNearChecksPanicWithWhatHappened) {
    const double ratio = 0.52;
    const std::vector<FailingCase> cases = {
        {"throws, nothing thrown", [] { QOR_CHECK_THROWS(returns()); },
         "check `returns()` throws failed\n  thrown: nothing"},
        {"throws with a message", [] { QOR_CHECK_THROWS(returns(), "tile {}", 3); },
         "check `returns()` throws failed: tile 3\n  thrown: nothing"},
        {"throws a type, nothing thrown", [] { QOR_CHECK_THROWS_AS(returns(), std::out_of_range); },
         "check `returns()` throws `std::out_of_range` failed\n  thrown: nothing"},
        {"throws a type, another std::exception thrown",
         [] { QOR_CHECK_THROWS_AS(throws_tile_error(), std::out_of_range); },
         "check `throws_tile_error()` throws `std::out_of_range` failed\n"
         "  thrown: (anonymous namespace)::TileError: \"tile 9 \\\"gone\\\"\""},
        {"throws a type, a non-exception thrown",
         [] { QOR_CHECK_THROWS_AS(throws_int(), std::exception, "on {}", "retry"); },
         "check `throws_int()` throws `std::exception` failed: on retry\n  thrown: int"},
        {"near", [&] { QOR_CHECK_NEAR(ratio, 0.5, 1e-3); },
         "check `|ratio - 0.5| <= 1e-3` failed\n  left: 0.52\n right: 0.5\n"
         "  diff: 0.020000000000000018"},
        {"near with a message and integers", [] { QOR_CHECK_NEAR(10, 14, 3, "tile {}", 2); },
         "check `|10 - 14| <= 3` failed: tile 2\n  left: 10\n right: 14\n  diff: 4"},
        {"near with NaN",
         [] { QOR_CHECK_NEAR(std::numeric_limits<double>::quiet_NaN(), 1.0, 5.0); },
         "check `|std::numeric_limits<double>::quiet_NaN() - 1.0| <= 5.0` failed\n"
         "  left: nan\n right: 1\n  diff: nan"},
        {"near with opposite infinities",
         [] {
             QOR_CHECK_NEAR(std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1.0);
         },
         "check `|std::numeric_limits<float>::infinity() - "
         "-std::numeric_limits<float>::infinity()| <= 1.0` failed\n"
         "  left: inf\n right: -inf\n  diff: inf"},
    };
    for (const auto& c : cases) {
        const CodeRun run = run_code(c.check);
        // Stops the test if nothing panicked, because the message is dereferenced below.
        ASSERT_TRUE(run.panic.has_value()) << c.what;
        EXPECT_EQ(*run.panic, c.message) << c.what;
        // The panic itself reports the failure, so it must not be counted as a recorded check as
        // well.
        EXPECT_EQ(run.recorded, 0u) << c.what;
    }
}

// The tolerance is inclusive: 3 and 5 differ by exactly 2 and pass. Equal infinities pass although
// subtracting them gives NaN. The two unsigned numbers near 2 to the power 60 differ by 1, and
// subtracting the larger from the smaller must not wrap to a huge value.
TEST(CheckForms, HoldingThrowsAndNearChecksPass) {
    const std::vector<std::function<void()>> checks = {
        [] { QOR_CHECK_THROWS(throws_int()); },
        [] { QOR_CHECK_THROWS(throws_tile_error(), "never formatted {}", 1); },
        [] { QOR_CHECK_THROWS_AS(throws_tile_error(), TileError); },
        // A type derived from the one named passes.
        [] { QOR_CHECK_THROWS_AS(throws_tile_error(), std::runtime_error); },
        [] { QOR_CHECK_THROWS_AS(throws_int(), int); },
        [] { QOR_CHECK_NEAR(0.5004, 0.5, 1e-3); },
        [] { QOR_CHECK_NEAR(0.5, 0.5004, 1e-3); },
        [] { QOR_CHECK_NEAR(3, 5, 2); },
        [] { QOR_CHECK_NEAR(1.0f, 1.0, 0); },
        [] {
            QOR_CHECK_NEAR(std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::infinity(), 0.0);
        },
        [] { QOR_CHECK_NEAR(std::uint64_t{1} << 60, (std::uint64_t{1} << 60) + 1, 1e3); },
    };
    for (std::size_t i = 0; i < checks.size(); ++i) {
        // The checks carry no label, so the index is what identifies a failing one.
        const CodeRun run = run_code(checks[i]);
        EXPECT_FALSE(run.panic.has_value()) << "check #" << i << ": " << run.panic.value_or("");
    }
}

TEST(CheckForms, ThrowsChecksLetAPanicThrough) {
    // A panic unwinds like an exception, yet the check must not take it for the exception it waits
    // for, or a failure inside the operand would turn into a pass.
    const CodeRun run = run_code([] { QOR_CHECK_THROWS(QOR_PANIC("tile {} gone", 4)); });
    EXPECT_EQ(run.panic, "tile 4 gone");
    // The panic keeps unwinding past the expectation forms too.
    const CodeRun expected = run_code([] { QOR_EXPECT_THROWS_AS(QOR_PANIC("tile gone"), int); });
    EXPECT_EQ(expected.panic, "tile gone");
    EXPECT_EQ(expected.recorded, 0u);
    // Both panics have been caught by now, so none may still count as in progress on this thread.
    EXPECT_EQ(qor::panic_depth(), 0u);
}

TEST(CheckForms, EvaluatesEachOperandOnce) {
    int evaluations = 0;
    // Taken in turn as 1, 2 and 3 the operands satisfy the check, since |1 - 2| <= 3. An operand
    // evaluated twice would push the counter past 3.
    EXPECT_FALSE(
        run_code([&] { QOR_CHECK_NEAR(++evaluations, ++evaluations, ++evaluations); }).panic);
    EXPECT_EQ(evaluations, 3);
    // An increment throws nothing, so this check fails; the counter moves only from 3 to 4, so
    // building the message does not run the operand again.
    EXPECT_TRUE(run_code([&] { QOR_CHECK_THROWS(++evaluations); }).panic);
    EXPECT_EQ(evaluations, 4);
}

// Every QOR_EXPECT form, failing: the message is the one its QOR_CHECK form panics with.
TEST(ExpectForms, RecordTheFailureInTheOutputAndGoOn) {
    const int one = 1;
    const std::vector<FailingCase> cases = {
        {"condition", [&] { QOR_EXPECT(one == 2, "tile {}", 5); },
         "check `one == 2` failed: tile 5\n  left: 1\n right: 2"},
        {"equal", [&] { QOR_EXPECT_EQ(one, 2); }, "check `one == 2` failed\n  left: 1\n right: 2"},
        {"not equal", [&] { QOR_EXPECT_NE(one, 1); },
         "check `one != 1` failed\n  left: 1\n right: 1"},
        {"less", [&] { QOR_EXPECT_LT(one, 1); }, "check `one < 1` failed\n  left: 1\n right: 1"},
        {"less or equal", [&] { QOR_EXPECT_LE(one, 0); },
         "check `one <= 0` failed\n  left: 1\n right: 0"},
        {"greater", [&] { QOR_EXPECT_GT(one, 1); }, "check `one > 1` failed\n  left: 1\n right: 1"},
        {"greater or equal", [&] { QOR_EXPECT_GE(-1, 0u); },
         "check `-1 >= 0u` failed\n  left: -1\n right: 0"},
        {"throws", [] { QOR_EXPECT_THROWS(returns()); },
         "check `returns()` throws failed\n  thrown: nothing"},
        {"throws a type", [] { QOR_EXPECT_THROWS_AS(throws_int(), TileError); },
         "check `throws_int()` throws `TileError` failed\n  thrown: int"},
        {"near", [] { QOR_EXPECT_NEAR(1.0, 1.5, 0.25, "run {}", 2); },
         "check `|1.0 - 1.5| <= 0.25` failed: run 2\n  left: 1\n right: 1.5\n  diff: 0.5"},
    };
    for (const auto& c : cases) {
        // Set only by the statement after the check, so it proves that the failure did not leave
        // the code.
        bool went_on = false;
        const CodeRun run = run_code([&] {
            c.check();
            went_on = true;
        });
        EXPECT_FALSE(run.panic.has_value()) << c.what;
        EXPECT_TRUE(went_on) << c.what;
        EXPECT_EQ(run.recorded, 1u) << c.what;
        EXPECT_TRUE(run.output.starts_with("\nthread '")) << c.what << ": " << run.output;
        // Only the start and the end of the report are compared. The part between them names the
        // thread and the place, which differ from case to case.
        EXPECT_TRUE(run.output.ends_with(":\n" + c.message + "\n")) << c.what << ": " << run.output;
    }
}

TEST(ExpectForms, HoldingExpectationsRecordNothing) {
    const CodeRun run = run_code([] {
        QOR_EXPECT(true);
        QOR_EXPECT_EQ(2, 2u);
        QOR_EXPECT_NE(1, 2);
        // The comparison goes by numeric value. The built-in operator would convert -1 to the
        // largest unsigned number, and the expectation would fail.
        QOR_EXPECT_LT(-1, 0u);
        QOR_EXPECT_LE(2, 2);
        QOR_EXPECT_GT(3, 2);
        QOR_EXPECT_GE(2, 2);
        QOR_EXPECT_THROWS(throws_int());
        QOR_EXPECT_THROWS_AS(throws_tile_error(), std::runtime_error);
        // In binary floating point 0.1 + 0.2 is not exactly 0.3, but the gap is far below the
        // tolerance.
        QOR_EXPECT_NEAR(0.1 + 0.2, 0.3, 1e-12);
    });
    EXPECT_FALSE(run.panic.has_value());
    EXPECT_EQ(run.recorded, 0u);
    // A check that holds must stay silent, not just uncounted.
    EXPECT_EQ(run.output, "");
}

TEST(ExpectForms, NameTheThreadAndTheCallersPlaceAndKeepTheFirst) {
    std::uint32_t first_line = 0;
    std::uint32_t second_line = 0;
    const CodeRun run = run_code([&] {
        // The check has to stay on the very next line: anything inserted between the two, even a
        // comment, makes the expected line number wrong.
        first_line = __LINE__ + 1;
        QOR_EXPECT_EQ(1, 2);
        second_line = __LINE__ + 1;
        QOR_EXPECT(false);
    });
    EXPECT_EQ(run.recorded, 2u);
    ASSERT_TRUE(run.first_recorded.has_value());
    // Only the file's name is compared, because the path in front of it depends on how the build
    // calls the compiler.
    EXPECT_TRUE(run.first_recorded->file.ends_with("api_check_forms_test.cpp"));
    EXPECT_EQ(run.first_recorded->line, first_line);
    // The text stops at the opening parenthesis, so what the report puts inside it is not
    // compared.
    const std::string thread = fmt::format("\nthread '{}' (", qor::thread_display_name());
    const auto header = [](std::uint32_t line) {
        return fmt::format(") failed a check at {}:{}:", std::string_view(__FILE__), line);
    };
    EXPECT_NE(run.output.find(thread), std::string::npos) << run.output;
    const std::size_t first = run.output.find(header(first_line));
    const std::size_t second = run.output.find(header(second_line));
    // Both positions are checked before their order, because npos is the largest value and a
    // missing second report would otherwise pass the comparison.
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_NE(second, std::string::npos) << run.output;
    EXPECT_LT(first, second) << run.output;
}

TEST(ExpectForms, PanicWithoutATestToRecordThem) {
    // Without a context there is no record to add to, so the expectation panics with the message
    // of the matching check form instead of losing the failure.
    const CodeRun run = run_code([] { QOR_EXPECT_EQ(1, 2); }, /*in_a_test=*/false);
    EXPECT_EQ(run.panic, "check `1 == 2` failed\n  left: 1\n right: 2");
}

TEST(FailedChecksAtTheEnd, PanicWithTheCountAtTheFirstFailedCheck) {
    std::uint32_t first_line = 0;
    const CodeRun run = run_code([&] {
        // Notes the line of the first of the three expectations, which must follow directly.
        first_line = __LINE__ + 1;
        QOR_EXPECT(false);
        QOR_EXPECT(false);
        QOR_EXPECT(false);
        // Turns the recorded failures into one panic. It is reported at the first failed check,
        // not at this call.
        qor::panic_if_checks_failed();
    });
    EXPECT_EQ(run.panic, "3 check(s) failed");
    EXPECT_NE(run.output.find(
                  fmt::format(") panicked at {}:{}:", std::string_view(__FILE__), first_line)),
              std::string::npos)
        << run.output;
}

// A check's panic that reaches the harness's catch is the panic that ends the
// code; one that the code catches itself leaves the check counted, first in
// order among the failures that follow.
TEST(CheckPanics, CountOnlyWhenCaughtBeforeTheHarness) {
    const CodeRun reached = run_code([] { QOR_CHECK_EQ(1, 2); });
    EXPECT_EQ(reached.panic, "check `1 == 2` failed\n  left: 1\n right: 2");
    // The panic ended the code and stands for the failure, so the check is not counted a second
    // time.
    EXPECT_EQ(reached.recorded, 0U);

    std::uint32_t check_line = 0;
    const CodeRun caught = run_code([&] {
        try {
            // The check must remain on the next line for the number to be right.
            check_line = __LINE__ + 1;
            QOR_CHECK(false);
        } catch (...) {
        }
        // Recorded after the caught check, so it must not become the first failure.
        QOR_EXPECT(false);
        try {
            QOR_CHECK_NE(1, 1);
        } catch (...) {
        }
    });
    EXPECT_FALSE(caught.panic);
    // Two caught checks and one expectation make three.
    EXPECT_EQ(caught.recorded, 3U);
    ASSERT_TRUE(caught.first_recorded);
    EXPECT_EQ(caught.first_recorded->line, check_line);
}

// Works on the record directly. A check that is about to panic is entered at once and gets a
// number, by which it can be taken back later; the failure at b.cpp then moves up to first place.
TEST(CheckPanics, ATakenBackCheckLeavesTheNextFailureFirst) {
    qor::CheckRecord record;
    const std::uint64_t check = record.add_panicking({"a.cpp", 1, 1});
    record.add({"b.cpp", 2, 1});
    record.withdraw_panicking(check);
    // Taking back the same check again must change nothing; otherwise the count would drop to 0
    // and the failure at b.cpp would be lost.
    record.withdraw_panicking(check);
    EXPECT_EQ(record.count(), 1U);
    ASSERT_TRUE(record.first());
    EXPECT_EQ(record.first()->line, 2U);
}

// The call must be harmless in both situations: with a record that is empty, and with no test
// context at all.
TEST(FailedChecksAtTheEnd, NothingWhenNoneFailedOrNoRecord) {
    EXPECT_FALSE(run_code([] { qor::panic_if_checks_failed(); }).panic);
    EXPECT_FALSE(run_code([] { qor::panic_if_checks_failed(); }, false).panic);
}

}  // namespace
