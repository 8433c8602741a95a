#include "panic/backtrace_mode.hpp"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.hpp"

namespace qor {
namespace {

constexpr int mode_unset = -1;

// Process-wide: the mode is fixed by the first report, so changing the
// variable during a run cannot make reports of one run disagree.
std::atomic<int> cached_mode{mode_unset};

}  // namespace

BacktraceMode parse_backtrace_mode(const char* value) {
    if (value == nullptr)
        return BacktraceMode::off;
    const std::string_view text(value);
    if (text == "0")
        return BacktraceMode::off;
    if (text == "full")
        return BacktraceMode::full;
    return BacktraceMode::short_;
}

std::optional<BacktraceMode> backtrace_mode_chosen() {
    const int cached = cached_mode.load(std::memory_order_acquire);
    if (cached == mode_unset)
        return std::nullopt;
    return static_cast<BacktraceMode>(cached);
}

BacktraceMode backtrace_mode_asked_now() {
    const std::optional<std::string> text = read_setting(settings::backtrace).value;
    return parse_backtrace_mode(text ? text->c_str() : nullptr);
}

BacktraceMode backtrace_mode() {
    if (const std::optional<BacktraceMode> chosen = backtrace_mode_chosen())
        return *chosen;
    // The environment is read by this thread only; a thread that loses the
    // race below takes the value the winner stored.
    int chosen = static_cast<int>(backtrace_mode_asked_now());
    int expected = mode_unset;
    if (!cached_mode.compare_exchange_strong(expected, chosen, std::memory_order_acq_rel)) {
        chosen = expected;
    }
    return static_cast<BacktraceMode>(chosen);
}

}  // namespace qor
