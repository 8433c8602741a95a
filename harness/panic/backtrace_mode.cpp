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

BacktraceMode backtrace_mode() {
    const int cached = cached_mode.load(std::memory_order_acquire);
    if (cached != mode_unset)
        return static_cast<BacktraceMode>(cached);
    // The environment is read by this thread only; a thread that loses the
    // race below takes the value the winner stored.
    const std::optional<std::string> text = read_setting(settings::backtrace).value;
    int chosen = static_cast<int>(parse_backtrace_mode(text ? text->c_str() : nullptr));
    int expected = mode_unset;
    if (!cached_mode.compare_exchange_strong(expected, chosen, std::memory_order_acq_rel)) {
        chosen = expected;
    }
    return static_cast<BacktraceMode>(chosen);
}

}  // namespace qor
