// How a finished body is classified: panic expectations, messages and enforced time limits.
#include <gtest/gtest.h>

#include "run/outcome_rules.hpp"

namespace {

using qor::FailurePayload;
using qor::Outcome;
using qor::PanicExpectation;
using qor::TestKind;
using qor::TestMeta;
using qor::TimingPolicy;
using namespace std::chrono_literals;

// The payload of a panic whose text was built at run time.
FailurePayload owned(std::string text) {
    return {FailurePayload::OwnedText{std::move(text)}};
}
// The payload of a panic with constant text. It takes a view, and the tables pass string literals,
// which last for the whole program.
FailurePayload fixed(std::string_view text) {
    return {FailurePayload::FixedText{text}};
}
// The payload of a panic that carries no text; only its type name is available for the message.
FailurePayload other(std::string type) {
    return {FailurePayload::OtherType{std::move(type)}};
}

// Path, line and column reappear in the expected messages as "hardware_e2e.cpp:5:4", so a change
// here has to be repeated in the tables.
TestMeta meta_with(PanicExpectation expectation, TestKind kind = TestKind::integration) {
    return TestMeta{.name = "generated_host_exchange_graph_runs_end_to_end",
                    .source_path = "crates/qor-runtime/tests/hardware_e2e.cpp",
                    .start_line = 5,
                    .start_col = 4,
                    .panic_expectation = std::move(expectation),
                    .kind = kind};
}

// The second duration of each pair is the limit at which an enforced test fails; passing the first
// changes no outcome, as the 999ms integration case shows. There is no pair for TestKind::other.
const TimingPolicy enforcing{
    .enforce = true, .unit = {50ms, 100ms}, .integration = {500ms, 1000ms}, .doc = {500ms, 1000ms}};
// Copies the policy and changes only the flag, so a different outcome can come from nothing else.
TimingPolicy reporting_only() {
    TimingPolicy policy = enforcing;
    policy.enforce = false;
    return policy;
}

// A missing payload stands for a body that returned, a present one for a body that panicked.
struct ExpectationCase {
    const char* label;
    PanicExpectation expectation;
    std::optional<FailurePayload> payload;
    // Compared as a whole, message included, so the wording and the padding of the messages are
    // part of the check.
    Outcome expected;
};

class PanicExpectationRules : public testing::TestWithParam<ExpectationCase> {};

// Policy and duration are left out, which keeps the time limits from affecting these outcomes.
TEST_P(PanicExpectationRules, GiveTheOutcome) {
    const ExpectationCase& c = GetParam();
    EXPECT_EQ(
        qor::classify_outcome(meta_with(c.expectation), c.payload, std::nullopt, std::nullopt),
        c.expected);
}

// Without an expectation, returning passes and panicking fails. any() accepts every payload, even
// one without text. with_substring() needs text that contains the substring exactly: "tile" is
// found in "bad tile 3", "Tile" is not found in "bad tile", and the empty substring is found even
// in empty text. A payload without text fails with its type name, and a missing panic fails with
// the test's place.
INSTANTIATE_TEST_SUITE_P(
    Table, PanicExpectationRules,
    testing::Values(
        ExpectationCase{"none_returns", PanicExpectation::none(), std::nullopt, Outcome::ok()},
        ExpectationCase{"none_panics", PanicExpectation::none(), owned("boom"), Outcome::failed()},
        ExpectationCase{"any_panics_with_text", PanicExpectation::any(), fixed("boom"),
                        Outcome::ok()},
        ExpectationCase{"any_panics_with_value", PanicExpectation::any(), other("int"),
                        Outcome::ok()},
        ExpectationCase{
            "any_returns", PanicExpectation::any(), std::nullopt,
            Outcome::failed_with_message("test did not panic as expected at "
                                         "crates/qor-runtime/tests/hardware_e2e.cpp:5:4")},
        ExpectationCase{
            "substring_returns", PanicExpectation::with_substring("tile"), std::nullopt,
            Outcome::failed_with_message("test did not panic as expected at "
                                         "crates/qor-runtime/tests/hardware_e2e.cpp:5:4")},
        ExpectationCase{"substring_found_owned", PanicExpectation::with_substring("tile"),
                        owned("bad tile 3"), Outcome::ok()},
        ExpectationCase{"substring_found_fixed", PanicExpectation::with_substring("tile"),
                        fixed("bad tile 3"), Outcome::ok()},
        ExpectationCase{"empty_substring", PanicExpectation::with_substring(""), owned(""),
                        Outcome::ok()},
        ExpectationCase{"substring_is_case_sensitive", PanicExpectation::with_substring("Tile"),
                        owned("bad tile"),
                        Outcome::failed_with_message("panic did not contain expected string\n"
                                                     "      panic message: \"bad tile\"\n"
                                                     " expected substring: \"Tile\"")},
        ExpectationCase{"substring_missing", PanicExpectation::with_substring("tile"),
                        owned("timeout"),
                        Outcome::failed_with_message("panic did not contain expected string\n"
                                                     "      panic message: \"timeout\"\n"
                                                     " expected substring: \"tile\"")},
        ExpectationCase{"substring_of_non_text", PanicExpectation::with_substring("tile"),
                        other("TileError"),
                        Outcome::failed_with_message("expected panic with string value,\n"
                                                     " found non-string value: `TileError`\n"
                                                     "     expected substring: \"tile\"")}),
    [](const testing::TestParamInfo<ExpectationCase>& info) {
        return std::string(info.param.label);
    });

// Shares its name with the parameterized fixture but derives from plain testing::Test. The two do
// not clash, because the table's cases are registered under the "Table/" prefix.
TEST(PanicExpectationRules, MissingPanicWithoutSourcePathNamesNoPlace) {
    TestMeta meta = meta_with(PanicExpectation::any());
    // An empty path drops the whole " at path:line:col" ending, although line and column are still
    // set.
    meta.source_path.clear();
    EXPECT_EQ(qor::classify_outcome(meta, std::nullopt, std::nullopt, std::nullopt),
              Outcome::failed_with_message("test did not panic as expected"));
}

// Keeps each quoted text on one line, so that the lines of the message stay aligned whatever the
// panic said.
TEST(MismatchMessage, QuotesBothTextsOnOneLineEach) {
    // Newline and tab must come out as \n and \t, a backslash doubled and a double quote escaped,
    // while the single quotes and the accented letter stay as they are. The expected literal is
    // therefore escaped twice, once for the message and once for C++.
    const Outcome outcome = qor::classify_outcome(
        meta_with(PanicExpectation::with_substring("a\"b")),
        owned("line one\nline\ttwo\\ 'x' \u00e9"), std::nullopt, std::nullopt);
    EXPECT_EQ(outcome.message,
              "panic did not contain expected string\n"
              "      panic message: \"line one\\nline\\ttwo\\\\ 'x' \u00e9\"\n"
              " expected substring: \"a\\\"b\"");
}

// No policy at all and a policy with enforcement off are separate cases, though both let a slow
// test pass.
struct TimingCase {
    const char* label;
    std::optional<TimingPolicy> policy;
    // Selects which of the policy's limits applies.
    TestKind kind;
    std::optional<FailurePayload> payload;
    // No value means the test was not timed, and then no limit can be exceeded.
    std::optional<std::chrono::nanoseconds> duration;
    Outcome expected;
};

class TimeLimitRules : public testing::TestWithParam<TimingCase> {};

// No panic is expected, so the payload alone decides between passed and failed before the duration
// is considered.
TEST_P(TimeLimitRules, GiveTheOutcome) {
    const TimingCase& c = GetParam();
    EXPECT_EQ(qor::classify_outcome(meta_with(PanicExpectation::none(), c.kind), c.payload,
                                    c.policy, c.duration),
              c.expected);
}

// The limit itself already counts as exceeded: 999ms passes and 1000ms does not. The same policy
// stops a unit test at 100ms. A test that panicked stays failed even at 2000ms, so a timeout never
// hides a failure. TestKind::other has a fixed limit outside the policy: 119s passes and 120s does
// not.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeLimitRules,
    testing::Values(TimingCase{"just_below_critical", enforcing, TestKind::integration,
                               std::nullopt, 999ms, Outcome::ok()},
                    TimingCase{"at_critical", enforcing, TestKind::integration, std::nullopt,
                               1000ms, Outcome::time_limit_exceeded()},
                    TimingCase{"unit_kind_limits", enforcing, TestKind::unit, std::nullopt, 100ms,
                               Outcome::time_limit_exceeded()},
                    TimingCase{"failure_stays_failure", enforcing, TestKind::integration,
                               owned("x"), 2000ms, Outcome::failed()},
                    TimingCase{"reporting_only", reporting_only(), TestKind::integration,
                               std::nullopt, 5s, Outcome::ok()},
                    TimingCase{"no_policy", std::nullopt, TestKind::integration, std::nullopt, 5s,
                               Outcome::ok()},
                    TimingCase{"no_duration", enforcing, TestKind::integration, std::nullopt,
                               std::nullopt, Outcome::ok()},
                    TimingCase{"other_below_fixed_critical", enforcing, TestKind::other,
                               std::nullopt, 119s, Outcome::ok()},
                    TimingCase{"other_at_fixed_critical", enforcing, TestKind::other, std::nullopt,
                               120s, Outcome::time_limit_exceeded()}),
    [](const testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.label); });

}  // namespace
