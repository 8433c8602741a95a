// The number settings read from the environment and the command line: the
// decimal syntax, the thread count, the stack size and the time limits
// "WARN_MS,CRITICAL_MS". Each is compared with a reference reading of the
// same rule; a malformed time limit must panic (the harness reports it and
// unwinds), a well-formed one must not.
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>

#include "cli/time_limits.hpp"
#include "core/decimal.hpp"
#include "core/settings.hpp"
#include "panic/panic.hpp"
#include "run/processors.hpp"
#include "run/stack_size_setting.hpp"
#include "text_checks.hpp"

namespace {

using fuzz_check::require;

// An optional "+", then one or more ASCII digits, within 64 bits.
std::optional<std::uint64_t> reference_decimal(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.starts_with('+') || text.starts_with('-'))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::chrono::nanoseconds reference_duration(std::uint64_t millis) {
    const auto nanos = static_cast<unsigned __int128>(millis) * 1'000'000u;
    constexpr auto max = std::chrono::nanoseconds::max().count();
    if (nanos > static_cast<unsigned __int128>(max))
        return std::chrono::nanoseconds::max();
    return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(nanos));
}

void check_decimal(std::string_view text) {
    const auto parsed = qor::parse_decimal(text);
    const std::optional<std::uint64_t> expected = reference_decimal(text);
    const auto* value = std::get_if<std::uint64_t>(&parsed);
    require(value != nullptr ? expected == *value : !expected);
    if (const auto* error = std::get_if<qor::DecimalError>(&parsed)) {
        require(!qor::describe(*error).empty());
        require((*error == qor::DecimalError::empty) == text.empty());
    }
}

void check_thread_count(std::string_view text) {
    const std::optional<std::uint64_t> expected = reference_decimal(text);
    const std::optional<std::size_t> count = qor::parse_thread_count(text);
    if (expected && *expected > 0) {
        require(count == *expected);
    } else {
        require(!count);
    }
}

void check_stack_size(std::string_view text) {
    const std::optional<std::uint64_t> expected = reference_decimal(text);
    const std::size_t size = qor::stack_size_from_setting(text);
    const std::size_t fallback = qor::stack_size_from_setting(std::nullopt);
    require(size == (expected ? *expected : fallback));
}

void check_time_limits(std::string_view text) {
    std::optional<qor::TimeLimits> limits;
    const auto panic =
        qor::catch_panic([&] { limits = qor::limits_from_text("QOR_TEST_TIME_UNIT", text); });

    const std::size_t comma = text.find(',');
    std::optional<std::uint64_t> warn;
    std::optional<std::uint64_t> critical;
    if (comma != std::string_view::npos) {
        warn = reference_decimal(text.substr(0, comma));
        critical = reference_decimal(text.substr(comma + 1));
    }
    if (warn && critical && *warn <= *critical) {
        require(!panic && limits);
        require(limits->warn == reference_duration(*warn));
        require(limits->critical == reference_duration(*critical));
    } else {
        // A malformed setting panics with a message text.
        require(panic && !limits);
        require(panic->text().has_value() && !panic->text()->empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_decimal(text);
    check_thread_count(text);
    check_stack_size(text);
    check_time_limits(text);
    return 0;
}
