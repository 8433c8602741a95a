/*
 * Implements the comparisons behind string, floating-point and tolerance assertions, and the text
 * that describes C strings in failures. Floating-point equality maps both values onto one integer
 * scale and accepts a distance of at most four; the less-or-equal assertions build on the same
 * test. Failure text is composed only after a comparison has failed.
 */
#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <type_traits>

#include "gtest/compat/assertions.hpp"
#include "qor/check.hpp"

namespace testing::detail {
namespace {

bool wide_equal_ignoring_case(const wchar_t* left, const wchar_t* right) {
    for (; *left != L'\0' && *right != L'\0'; ++left, ++right) {
        if (std::towlower(static_cast<std::wint_t>(*left)) !=
            std::towlower(static_cast<std::wint_t>(*right)))
            return false;
    }
    // At least one string has ended here, so this holds only when both have: `ab` against `abc`
    // compares the terminator with `c` and fails.
    return *left == *right;
}

// The bits of `value` mapped onto an unsigned scale on which neighbouring
// floating-point numbers are neighbouring integers (negative numbers below
// positive ones, both zeros together), so their distance counts the
// representable numbers between them.
template <typename Float, typename Bits>
Bits ordered_bits(Float value) {
    static_assert(sizeof(Float) == sizeof(Bits));
    Bits bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // For float the sign bit is 0x80000000. Both zeros map to 0x80000000, the smallest positive
    // number (bits 1) to 0x80000001, and its negative (bits 0x80000001) to 0x7fffffff.
    constexpr Bits sign = Bits(1) << (sizeof(Bits) * 8 - 1);
    return (bits & sign) != 0 ? static_cast<Bits>(~bits + 1) : static_cast<Bits>(bits | sign);
}

template <typename Float, typename Bits>
bool within_four_units(Float left, Float right) {
    // NaN bits would land on the scale like any others, so without this test a NaN would equal
    // itself.
    if (std::isnan(left) || std::isnan(right))
        return false;
    const Bits a = ordered_bits<Float, Bits>(left);
    const Bits b = ordered_bits<Float, Bits>(right);
    // Subtracting the smaller from the larger keeps the unsigned difference from wrapping.
    // Infinity lies one step above the largest finite number, so those two count as equal.
    return (a >= b ? a - b : b - a) <= 4;
}

}  // namespace

bool c_strings_equal(const char* left, const char* right, bool ignore_case) {
    // A null pointer equals only another null pointer, not an empty string, and must not reach the
    // comparison functions.
    if (left == nullptr || right == nullptr)
        return left == right;
    return ignore_case ? ::strcasecmp(left, right) == 0 : std::strcmp(left, right) == 0;
}

bool c_strings_equal(const wchar_t* left, const wchar_t* right, bool ignore_case) {
    if (left == nullptr || right == nullptr)
        return left == right;
    return ignore_case ? wide_equal_ignoring_case(left, right) : std::wcscmp(left, right) == 0;
}

std::string c_string_text(const char* text) {
    return text == nullptr ? std::string("nullptr") : quoted_text(text, std::strlen(text));
}

std::string c_string_text(const wchar_t* text) {
    return text == nullptr ? std::string("nullptr") : quoted_wide_text(text, std::wcslen(text));
}

bool almost_equal(float left, float right) {
    return within_four_units<float, std::uint32_t>(left, right);
}

bool almost_equal(double left, double right) {
    return within_four_units<double, std::uint64_t>(left, right);
}

AssertionResult near(double left, double right, double tolerance, const char* checked) {
    if (qor::detail::near(left, right, tolerance))
        return AssertionSuccess();
    return failed_check(checked, qor::detail::near_failure_details(left, right, tolerance));
}

}  // namespace testing::detail

namespace testing {
namespace {

template <typename F>
AssertionResult at_most(const char* left_text, const char* right_text, F left, F right) {
    // The second test lets `left` exceed `right` by up to four steps. With a NaN operand neither
    // test holds, so the assertion fails.
    if (left < right || detail::almost_equal(left, right))
        return AssertionSuccess();
    const std::string checked = std::string("`") + left_text + " <= " + right_text + "`";
    return detail::failed_check(
        checked.c_str(), detail::comparison_details(PrintToString(left), PrintToString(right)));
}

}  // namespace

AssertionResult FloatLE(const char* left_text, const char* right_text, float left, float right) {
    return at_most(left_text, right_text, left, right);
}

AssertionResult DoubleLE(const char* left_text, const char* right_text, double left, double right) {
    return at_most(left_text, right_text, left, right);
}

}  // namespace testing
