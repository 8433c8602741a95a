#include "entry/malloc_arenas.hpp"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/fd_output.hpp"
#include "core/settings.hpp"

namespace qor {
namespace {

// The address space one arena reserves on a 64-bit system.
constexpr rlim_t arena_reservation = rlim_t{64} << 20;

bool user_chose_arena_count() {
    if (read_setting(settings::malloc_arena_max).text)
        return true;
    const std::optional<std::string> tunables = read_setting(settings::glibc_tunables).text;
    return tunables && tunables->find("arena_max") != std::string::npos;
}

}  // namespace

void bound_malloc_arenas_to_address_space() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        user_chose_arena_count())
        return;
    const rlim_t arenas = std::max<rlim_t>(1, limit.rlim_cur / 2 / arena_reservation);
    const int bounded = static_cast<int>(std::min<rlim_t>(arenas, 1024));
    // Only a bound: where the allocator refuses it, the run goes on with its
    // default and says so.
    if (::mallopt(M_ARENA_MAX, bounded) != 1)
        (void)write_all_fd(
            2, "warning: cannot bound the allocator's arenas to the address-space limit\n");
}

}  // namespace qor
