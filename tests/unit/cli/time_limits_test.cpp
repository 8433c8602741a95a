// Time limits from the environment: format, defaults, order of reading and the panics.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cli/time_limits.hpp"
#include "cli_test_support.hpp"
#include "panic/panic.hpp"

namespace {

using std::chrono::milliseconds;

using cli_test::panic_message;

// Each value is a warn limit and a critical limit in milliseconds, in that order, split at the
// comma. A leading plus and leading zeros are accepted and the digits are read as decimal, so
// "007,08" gives 7 ms and 8 ms. The largest 64-bit number of milliseconds does not fit in
// nanoseconds, so that limit becomes the largest nanosecond value instead of wrapping round.
TEST(TimeLimits, WellFormedValuesGiveMilliseconds) {
    const struct {
        const char* value;
        qor::TimeLimits limits;
    } cases[] = {
        {"500,2000", {milliseconds(500), milliseconds(2000)}},
        {"500,500", {milliseconds(500), milliseconds(500)}},
        {"+500,+2000", {milliseconds(500), milliseconds(2000)}},
        {"0,0", {}},
        {"007,08", {milliseconds(7), milliseconds(8)}},
        {"1,18446744073709551615", {milliseconds(1), std::chrono::nanoseconds::max()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The value is handed over as text, so this test sets no environment variable.
        EXPECT_EQ(qor::limits_from_text("QOR_TEST_TIME_UNIT", c.value), c.limits);
    }
}

// The text is split at the first comma only, which is why "1,2,3" complains about "2,3". Spaces
// are kept, so "500, 2000" fails on " 2000". The first part that is not a number is the one named,
// and the two limits are compared only once both have parsed.
TEST(TimeLimits, MalformedValuesPanicWithTheirMessage) {
    // The expected messages are built from this name, so it must be the one passed to the call
    // below.
    const std::string name = "QOR_TEST_TIME_INTEGRATION";
    const struct {
        const char* value;
        std::string message;
    } cases[] = {
        {"500", "Duration variable " + name +
                    " expected to have 2 numbers separated by comma, but got 500"},
        {"",
         "Duration variable " + name + " expected to have 2 numbers separated by comma, but got "},
        {"500, 2000",
         "Duration value in variable " + name + " is expected to be a number, but got  2000"},
        {"x,y", "Duration value in variable " + name + " is expected to be a number, but got x"},
        {",5", "Duration value in variable " + name + " is expected to be a number, but got "},
        {"5,", "Duration value in variable " + name + " is expected to be a number, but got "},
        {"1,2,3",
         "Duration value in variable " + name + " is expected to be a number, but got 2,3"},
        {"-1,2", "Duration value in variable " + name + " is expected to be a number, but got -1"},
        {"2000,500", "Test execution warn time should be less or equal to the critical time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(panic_message([&] { (void)qor::limits_from_text(name, c.value); }), c.message);
    }
}

class TimingPolicyFromEnvironment : public ::testing::Test {
  protected:
    // Runs before each test body, so a limit set in the surrounding environment cannot change the
    // expected defaults.
    void SetUp() override { cli_test::unset_harness_settings(environment_); }
    cli_test::ScopedEnvironment environment_;
};

TEST_F(TimingPolicyFromEnvironment, AbsentOrNonUtf8SettingsTakeTheDefaults) {
    // A 0xff byte never occurs in UTF-8, so this setting counts as absent and does not panic as a
    // malformed number would.
    environment_.set("QOR_TEST_TIME_DOCTEST", "\xff,\xff");
    EXPECT_EQ(qor::limits_from_environment(qor::settings::time_doctest), std::nullopt);
    const qor::TimingPolicy expected{
        .enforce = true,
        .unit = {milliseconds(50), milliseconds(100)},
        .integration = {milliseconds(500), milliseconds(1000)},
        .doc = {milliseconds(500), milliseconds(1000)},
    };
    EXPECT_EQ(qor::timing_policy_from_environment(true), expected);
}

TEST_F(TimingPolicyFromEnvironment, EachKindReadsItsOwnSetting) {
    // Six different numbers are used, so a swapped kind or a swapped warn and critical limit shows
    // up.
    environment_.set("QOR_TEST_TIME_UNIT", "1,2");
    environment_.set("QOR_TEST_TIME_INTEGRATION", "3,4");
    environment_.set("QOR_TEST_TIME_DOCTEST", "5,6");
    const qor::TimingPolicy expected{
        .enforce = false,
        .unit = {milliseconds(1), milliseconds(2)},
        .integration = {milliseconds(3), milliseconds(4)},
        .doc = {milliseconds(5), milliseconds(6)},
    };
    EXPECT_EQ(qor::timing_policy_from_environment(false), expected);
}

TEST_F(TimingPolicyFromEnvironment, ReadsUnitThenIntegrationThenDocumentation) {
    // All three settings are bad, so the panic tells which was read first. Here both numbers
    // parse, but a warn limit of 2 is above a critical limit of 1.
    environment_.set("QOR_TEST_TIME_UNIT", "2,1");
    environment_.set("QOR_TEST_TIME_INTEGRATION", "x");
    environment_.set("QOR_TEST_TIME_DOCTEST", "y");
    EXPECT_EQ(panic_message([] { (void)qor::timing_policy_from_environment(false); }),
              "Test execution warn time should be less or equal to the critical time");
    // With the unit setting gone its default applies, and the next panic names the integration
    // setting, not the documentation one.
    environment_.unset("QOR_TEST_TIME_UNIT");
    EXPECT_EQ(panic_message([] { (void)qor::timing_policy_from_environment(false); }),
              "Duration variable QOR_TEST_TIME_INTEGRATION expected to have 2 numbers separated by "
              "comma, "
              "but got x");
}

}  // namespace
