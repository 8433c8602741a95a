// The limits of each test kind, and where warn and critical begin.
#include <gtest/gtest.h>

#include "core/time_limit_lookup.hpp"

namespace {

using qor::TestKind;
using qor::TestMeta;
using qor::TimingPolicy;
using namespace std::chrono_literals;

// Only the kind varies between the metas built here, so differing results come from the kind.
TestMeta meta_of(TestKind kind) {
    return TestMeta{.name = "t", .kind = kind};
}

const TimingPolicy enforcing{
    .enforce = true, .unit = {50ms, 100ms}, .integration = {500ms, 1000ms}, .doc = {500ms, 1000ms}};

// The policy holds six different numbers, so a mixed-up kind is noticed. The limits of the kind
// other are 60 s and 120 s, which appear nowhere in the policy.
TEST(TimeLimits, KindsReadTheirOwnLimitsAndOtherIsFixed) {
    const TimingPolicy policy{.unit = {1ms, 2ms}, .integration = {3ms, 4ms}, .doc = {5ms, 6ms}};
    EXPECT_EQ(qor::limits_for(policy, TestKind::unit), (qor::TimeLimits{1ms, 2ms}));
    EXPECT_EQ(qor::limits_for(policy, TestKind::integration), (qor::TimeLimits{3ms, 4ms}));
    EXPECT_EQ(qor::limits_for(policy, TestKind::doc), (qor::TimeLimits{5ms, 6ms}));
    EXPECT_EQ(qor::limits_for(policy, TestKind::other), (qor::TimeLimits{60s, 120s}));
}

// Both limits are inclusive: a test warns at exactly 60 s but not one nanosecond earlier, and
// turns critical in the same way at 120 s. The integration kind takes its 500 ms boundary from the
// policy.
TEST(TimeLimits, WarnAndCriticalStartAtTheirLimits) {
    const TestMeta slow = meta_of(TestKind::other);
    EXPECT_FALSE(qor::is_warn(enforcing, slow, 60s - 1ns));
    EXPECT_TRUE(qor::is_warn(enforcing, slow, 60s));
    EXPECT_FALSE(qor::is_critical(enforcing, slow, 120s - 1ns));
    EXPECT_TRUE(qor::is_critical(enforcing, slow, 120s));
    const TestMeta integration = meta_of(TestKind::integration);
    EXPECT_FALSE(qor::is_warn(enforcing, integration, 499ms));
    EXPECT_TRUE(qor::is_warn(enforcing, integration, 500ms));
}

}  // namespace
