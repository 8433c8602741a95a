/*
 * Compares a test's duration with the warn and critical limits of its kind, which come from the
 * policy or, for kind `other`, from a constant.
 */
#include "core/time_limit_lookup.hpp"

namespace qor {
namespace {

using std::chrono::seconds;

// Kind `other` has no setting of its own: these limits never change.
constexpr TimeLimits other_kind_limits{seconds(60), seconds(120)};

}  // namespace

TimeLimits limits_for(const TimingPolicy& policy, TestKind kind) {
    switch (kind) {
        case TestKind::unit:
            return policy.unit;
        case TestKind::integration:
            return policy.integration;
        case TestKind::doc:
            return policy.doc;
        case TestKind::other:
            break;
    }
    return other_kind_limits;
}

bool is_warn(const TimingPolicy& policy, const TestMeta& meta, std::chrono::nanoseconds duration) {
    // Reaching the limit is enough: kind `other` warns at exactly 60 s, and from 120 s on both
    // this and is_critical hold.
    return duration >= limits_for(policy, meta.kind).warn;
}

bool is_critical(const TimingPolicy& policy, const TestMeta& meta,
                 std::chrono::nanoseconds duration) {
    return duration >= limits_for(policy, meta.kind).critical;
}

}  // namespace qor
