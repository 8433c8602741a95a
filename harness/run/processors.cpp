/*
 * Settles how many tests run at once. The environment setting wins; without it the count comes
 * from the affinity mask or, failing that, the online processors, and the control-group quota caps
 * either one. When no count can be had the answer is 1.
 */
#include "run/processors.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "core/settings.hpp"
#include "qor/panic.hpp"
#include "run/cgroup_quota.hpp"

namespace qor {
namespace {

// The affinity mask is asked for as a set of this many processors.
constexpr int affinity_set_size = 1024;

std::optional<std::size_t> affinity_processor_count() {
    cpu_set_t* set = CPU_ALLOC(affinity_set_size);
    if (set == nullptr)
        return std::nullopt;
    // The size in bytes must go to each of the _S macros and to the query, since a set from
    // CPU_ALLOC does not know its own length.
    const std::size_t set_bytes = CPU_ALLOC_SIZE(affinity_set_size);
    CPU_ZERO_S(set_bytes, set);
    std::optional<std::size_t> count;
    // A failed query is not an error here: the online count takes over.
    if (::sched_getaffinity(0, set_bytes, set) == 0) {
        count = static_cast<std::size_t>(CPU_COUNT_S(set_bytes, set));
    }
    CPU_FREE(set);
    return count;
}

}  // namespace

IoResult<std::size_t> available_processors(const std::filesystem::path& root) {
    // A missing quota becomes the largest size_t, so the min below leaves the count alone; a quota
    // of 0 is raised to 1. With 8 processors in the mask, a quota of 2 gives 2 and no quota gives
    // 8.
    const std::size_t quota =
        std::max<std::size_t>(cpu_quota(root).value_or(std::numeric_limits<std::size_t>::max()), 1);
    if (const auto in_mask = affinity_processor_count(); in_mask && *in_mask > 0) {
        return std::min(*in_mask, quota);
    }
    // sysconf also returns -1, leaving errno untouched, when the value is merely indeterminate;
    // clearing errno first tells that apart from a real error.
    errno = 0;
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (online < 0 && errno != 0)
        return IoError::last_os_error();
    if (online <= 0) {
        return IoError::custom(
            "Unsupported", "the number of hardware threads is not known for the target platform");
    }
    return std::min(static_cast<std::size_t>(online), quota);
}

std::size_t default_thread_count() {
    if (const std::optional<std::size_t> setting = thread_count_setting())
        return *setting;
    return processor_thread_count();
}

std::optional<std::size_t> thread_count_setting() {
    const SettingValue<std::size_t> setting = read_setting(settings::test_threads);
    // An invalid value stops here rather than passing for an unset one, which would silently
    // select the processor count.
    if (setting.is_invalid()) {
        QOR_PANIC("{} is `{}`, should be a positive integer.", settings::test_threads.name,
                  *setting.text);
    }
    return setting.value;
}

std::size_t processor_thread_count() {
    const IoResult<std::size_t> processors = available_processors();
    // Without a processor count the tests simply run one at a time.
    return processors ? *processors : 1;
}

}  // namespace qor
