/*
 * Reads the isolation and time limit settings and returns either the combined result or an error
 * text ending in a newline. Isolation is read first because a time limit is accepted only together
 * with process isolation, and the first problem found is the one returned.
 */
#include "supervision/supervision_settings.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/settings.hpp"

namespace qor {

std::variant<SupervisionSettings, std::string> read_supervision_settings() {
    const SettingValue<TestIsolation> isolation = read_setting(settings::test_isolation);
    if (isolation.is_invalid()) {
        return fmt::format("error: {}={}: expected `thread` or `process`\n",
                           settings::test_isolation.name, *isolation.text);
    }
    const SettingValue<std::size_t> timeout = read_setting(settings::test_timeout);
    if (timeout.is_invalid()) {
        return fmt::format("error: {}={}: expected a whole number of seconds, at least 1\n",
                           settings::test_timeout.name, *timeout.text);
    }
    SupervisionSettings read;
    read.supervised = isolation.value == TestIsolation::process;
    if (timeout.value) {
        if (!read.supervised) {
            return fmt::format(
                "error: {} needs {}=process: a test's thread cannot be ended safely inside "
                "the run's own process\n",
                settings::test_timeout.name, settings::test_isolation.name);
        }
        // Beyond about 68 years a limit is none; the clamp keeps the
        // deadline arithmetic clear of overflow.
        constexpr std::size_t longest = std::size_t{1} << 31;
        // Shorter limits pass unchanged. The longest, 2147483648 seconds, is about 2.1e18
        // nanoseconds, which leaves room below the 9.2e18 that a signed 64-bit count can hold.
        read.time_limit = std::chrono::seconds(std::min(*timeout.value, longest));
    }
    return read;
}

}  // namespace qor
