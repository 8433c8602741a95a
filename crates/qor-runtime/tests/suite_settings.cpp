/*
 * Looks settings up in the environment afresh on each call, caching nothing. The lock path accepts
 * a set value unchecked, while the time limit must pass the digit parser or the call panics.
 */
#include "suite_settings.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>

#include "qor/panic.hpp"

namespace qor_runtime {
namespace {

// An unset variable gives nothing, a set but empty one an empty view. The view points into the
// environment itself, so it must be used before that variable is changed.
std::optional<std::string_view> environment_value(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string_view(value);
}

// Follows symbolic links; a failed stat counts as no directory.
bool directory_exists(const char* path) {
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string card_lock_path() {
    if (const auto path = environment_value(card_lock_variable))
        return std::string(*path);
    // A system without /run/lock still shares /tmp between its users.
    return directory_exists("/run/lock") ? "/run/lock/qor-q760.lock" : "/tmp/qor-q760.lock";
}

std::optional<std::chrono::seconds> parse_whole_seconds(std::string_view text) {
    // from_chars takes no sign or blank but a leading '-', which the digit check rules out.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint32_t seconds = 0;
    // Leading zeros pass, so "007" gives 7, while "000" fails the zero check and "4294967296"
    // overflows 32 bits and is rejected.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds == 0)
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

std::optional<std::chrono::seconds> runner_time_limit() {
    const auto text = environment_value(runner_timeout_variable);
    if (!text)
        return std::nullopt;
    const auto limit = parse_whole_seconds(*text);
    if (!limit) {
        QOR_PANIC("{} must be a whole number of seconds (at least 1), not {:?}",
                  runner_timeout_variable, *text);
    }
    return limit;
}

}  // namespace qor_runtime
