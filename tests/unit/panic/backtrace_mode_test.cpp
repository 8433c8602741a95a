// Which backtrace a value of QOR_BACKTRACE asks for.
#include <gtest/gtest.h>

#include "panic/backtrace_mode.hpp"

namespace {

using qor::BacktraceMode;
using qor::parse_backtrace_mode;

TEST(ParseBacktraceMode, AbsentAndZeroAreOff) {
    EXPECT_EQ(parse_backtrace_mode(nullptr), BacktraceMode::off);
    EXPECT_EQ(parse_backtrace_mode("0"), BacktraceMode::off);
}

TEST(ParseBacktraceMode, FullIsFull) {
    EXPECT_EQ(parse_backtrace_mode("full"), BacktraceMode::full);
}

// Matching is exact: case, surrounding spaces and extra digits all count, so "FULL", "full " and "
// 0" fall through to short_. An empty string does too, unlike the null pointer, which gives off.
TEST(ParseBacktraceMode, AnythingElseIsShort) {
    for (const char* value : {"1", "true", "", "00", " 0", "FULL", "full ", "short"}) {
        EXPECT_EQ(parse_backtrace_mode(value), BacktraceMode::short_) << '"' << value << '"';
    }
}

}  // namespace
