// Matchers of floating-point values: FloatEq and DoubleEq (within 4 units in
// the last place), FloatNear and DoubleNear (within an absolute error), and
// their NaN-sensitive forms, for which NaN matches NaN.
#pragma once

#include <cmath>
#include <limits>
#include <ostream>

#include "gmock/internal/matcher_core.h"

namespace testing {
namespace detail {

// Decides whether a value is close enough to an expected one, and describes that rule for failure
// messages. The functions at the end of the file construct the class with an expected value, a NaN
// flag and an error bound, and the sign of the bound selects the comparison. MatchAndExplain
// settles NaN first, then comparison by units, then by distance, and `describe` words the same
// cases.
template <typename F>
class FloatingMatcher {
  public:
    using is_gtest_matcher = void;
    //! A negative `max_error` asks for 4 units in the last place.
    FloatingMatcher(F expected, bool nan_matches_nan, F max_error)
        : expected_(expected), nan_matches_nan_(nan_matches_nan), max_error_(max_error) {}

    template <typename T>
    bool MatchAndExplain(const T& value, MatchResultListener* listener) const {
        // The value is narrowed before comparing, so the double 0.1 matches FloatEq(0.1f).
        const F actual = static_cast<F>(value);
        if (std::isnan(actual) || std::isnan(expected_))
            return nan_matches_nan_ && std::isnan(actual) && std::isnan(expected_);
        if (max_error_ < 0)
            return almost_equal(actual, expected_);
        // Must precede the subtraction: infinity minus infinity is NaN, which no bound accepts.
        if (actual == expected_)
            return true;
        // Without this, an infinite `max_error_` would accept 1 against infinity.
        if (!std::isfinite(actual) || !std::isfinite(expected_))
            return false;
        const F distance = actual - expected_;
        // With no stream attached, stream() is null and must not be dereferenced.
        if (listener->IsInterested()) {
            std::ostream* os = listener->stream();
            const auto precision = os->precision(std::numeric_limits<F>::digits10 + 2);
            *os << "which is " << distance << " from " << expected_;
            os->precision(precision);
        }
        // The bound is inclusive: 1.25 matches FloatNear(1, 0.25), 1.5 does not.
        return std::fabs(distance) <= max_error_;
    }
    void DescribeTo(std::ostream* os) const { describe(os, false); }
    void DescribeNegationTo(std::ostream* os) const { describe(os, true); }

  private:
    void describe(std::ostream* os, bool negation) const {
        const auto precision = os->precision(std::numeric_limits<F>::digits10 + 2);
        // NaN without the flag matches nothing, so its negation is "is anything".
        if (std::isnan(expected_)) {
            if (nan_matches_nan_)
                *os << (negation ? "isn't NaN" : "is NaN");
            else
                *os << (negation ? "is anything" : "never matches");
        } else {
            *os << (negation ? "isn't approximately " : "is approximately ") << expected_;
            if (max_error_ >= 0)
                *os << (negation ? " (absolute error > " : " (absolute error <= ") << max_error_
                    << ")";
        }
        // The stream is the caller's, so its precision is put back.
        os->precision(precision);
    }

    F expected_;
    bool nan_matches_nan_;
    F max_error_;
};

}  // namespace detail

inline detail::FloatingMatcher<float> FloatEq(float expected) {
    return {expected, false, -1.0f};
}
inline detail::FloatingMatcher<double> DoubleEq(double expected) {
    return {expected, false, -1.0};
}
inline detail::FloatingMatcher<float> NanSensitiveFloatEq(float expected) {
    return {expected, true, -1.0f};
}
inline detail::FloatingMatcher<double> NanSensitiveDoubleEq(double expected) {
    return {expected, true, -1.0};
}
// `max_error` is passed on as given: 0 accepts only equal values, and a negative one selects
// comparison by units.
inline detail::FloatingMatcher<float> FloatNear(float expected, float max_error) {
    return {expected, false, max_error};
}
inline detail::FloatingMatcher<double> DoubleNear(double expected, double max_error) {
    return {expected, false, max_error};
}
inline detail::FloatingMatcher<float> NanSensitiveFloatNear(float expected, float max_error) {
    return {expected, true, max_error};
}
inline detail::FloatingMatcher<double> NanSensitiveDoubleNear(double expected, double max_error) {
    return {expected, true, max_error};
}

}  // namespace testing
