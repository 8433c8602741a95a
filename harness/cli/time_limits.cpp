/*
 * Turns environment settings into warn and critical time limits for unit, integration and doc
 * tests. Each kind has its own variable: without a value it falls back to a built-in pair, and
 * malformed text panics instead of falling back. Parsing splits at the comma, reads both halves as
 * decimal milliseconds and checks their order before converting them to durations.
 */
#include "cli/time_limits.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

#include "core/decimal.hpp"
#include "core/settings.hpp"
#include "qor/panic.hpp"

namespace qor {
namespace {

using std::chrono::milliseconds;

constexpr TimeLimits default_unit_limits{milliseconds(50), milliseconds(100)};
constexpr TimeLimits default_integration_limits{milliseconds(500), milliseconds(1000)};
constexpr TimeLimits default_doc_limits{milliseconds(500), milliseconds(1000)};

std::uint64_t milliseconds_part(std::string_view name, std::string_view part) {
    const auto parsed = parse_decimal(part);
    if (const auto* value = std::get_if<std::uint64_t>(&parsed))
        return *value;
    QOR_PANIC("Duration value in variable {} is expected to be a number, but got {}", name, part);
}

// Milliseconds as a duration, saturating where a huge setting would overflow
// the nanosecond count (about 292 years).
std::chrono::nanoseconds to_duration(std::uint64_t millis) {
    // With a signed 64-bit nanosecond count this is 9223372036854 ms; converting one more would
    // overflow.
    constexpr auto max_millis = static_cast<std::uint64_t>(
        std::chrono::duration_cast<milliseconds>(std::chrono::nanoseconds::max()).count());
    if (millis > max_millis)
        return std::chrono::nanoseconds::max();
    return milliseconds(static_cast<milliseconds::rep>(millis));
}

}  // namespace

TimeLimits limits_from_text(std::string_view name, std::string_view value) {
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) {
        QOR_PANIC("Duration variable {} expected to have 2 numbers separated by comma, but got {}",
                  name, value);
    }
    const std::uint64_t warn = milliseconds_part(name, value.substr(0, comma));
    // Everything after the first comma belongs to this half, so "80,200,300" fails on "200,300".
    // Spaces are not skipped either: "80, 200" panics, while "80,200" gives 80 ms and 200 ms.
    const std::uint64_t critical = milliseconds_part(name, value.substr(comma + 1));
    // Equal limits pass. The raw numbers are compared because two different huge values could both
    // saturate to the same duration and hide a wrong order.
    if (warn > critical)
        QOR_PANIC("Test execution warn time should be less or equal to the critical time");
    return TimeLimits{to_duration(warn), to_duration(critical)};
}

std::optional<TimeLimits> limits_from_environment(const Setting<std::string>& setting) {
    const std::optional<std::string> value = read_setting(setting).value;
    if (!value)
        return std::nullopt;
    return limits_from_text(setting.name, *value);
}

TimingPolicy timing_policy_from_environment(bool enforce) {
    TimingPolicy policy{.enforce = enforce};
    policy.unit = limits_from_environment(settings::time_unit).value_or(default_unit_limits);
    policy.integration =
        limits_from_environment(settings::time_integration).value_or(default_integration_limits);
    policy.doc = limits_from_environment(settings::time_doctest).value_or(default_doc_limits);
    return policy;
}

}  // namespace qor
