// Durations as the reports print them.
#include <chrono>

#include <gtest/gtest.h>

#include "report/seconds_text.hpp"

namespace {

using std::chrono::nanoseconds;
using namespace std::chrono_literals;

TEST(FixedSecondsText, RoundsCorrectlyToTheGivenDigits) {
    const struct {
        nanoseconds duration;
        int digits;
        const char* text;
    } cases[] = {
        {12400us, 3, "0.012s"},
        {1000400us, 3, "1.000s"},
        {4ms, 2, "0.00s"},
        {75500ms, 2, "75.50s"},
        {0ns, 2, "0.00s"},
        {0ns, 3, "0.000s"},
        // 2.675 is just below its decimal in binary, so it rounds down.
        {2675ms, 2, "2.67s"},
        // 0.9995 is just above its decimal in binary: the carry reaches the units.
        {999500us, 3, "1.000s"},
        {5ms, 2, "0.01s"},
        {3600s + 1ns, 2, "3600.00s"},
        {259200s, 3, "259200.000s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qor::fixed_seconds_text(c.duration, c.digits), c.text)
            << c.duration.count() << " ns, " << c.digits << " digits";
    }
}

TEST(SecondsText, IsTheShortestPlainDecimal) {
    const struct {
        nanoseconds duration;
        const char* text;
    } cases[] = {
        {0ns, "0"},
        {2s, "2"},
        {1500ms, "1.5"},
        {1200us, "0.0012"},
        {1ns, "0.000000001"},
        {10us, "0.00001"},
        {100s + 1ns, "100.000000001"},
        {12345678s, "12345678"},
        {1000000000s, "1000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qor::seconds_text(c.duration), c.text) << c.duration.count() << " ns";
    }
}

}  // namespace
