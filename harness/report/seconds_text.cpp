#include "report/seconds_text.hpp"

#include <array>
#include <charconv>

namespace qor {
namespace {

// Whole seconds plus the nanoseconds as a fraction, so long runs keep their
// nanosecond digits as far as a double can hold them.
double seconds_of(std::chrono::nanoseconds duration) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto nanos = duration - whole;
    return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
}

// Large enough for any duration in fixed notation: nanoseconds in 64 bits are
// below 10^10 seconds, and the fixed form of a double never needs more than
// its integer digits plus the requested or shortest fraction.
using NumberBuffer = std::array<char, 400>;

}  // namespace

std::string fixed_seconds_text(std::chrono::nanoseconds duration, int digits) {
    NumberBuffer buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      seconds_of(duration), std::chars_format::fixed, digits);
    std::string text(buffer.data(), result.ptr);
    text += 's';
    return text;
}

std::string seconds_text(std::chrono::nanoseconds duration) {
    NumberBuffer buffer;
    // The fixed format without a precision is the shortest round-trip form
    // that never uses an exponent.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      seconds_of(duration), std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace qor
