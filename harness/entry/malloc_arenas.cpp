#include "entry/malloc_arenas.hpp"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/fd_output.hpp"

namespace qor {
namespace {

// The address space one arena reserves on a 64-bit system.
constexpr rlim_t arena_reservation = rlim_t{64} << 20;

bool user_chose_arena_count() {
    if (std::getenv("MALLOC_ARENA_MAX") != nullptr)
        return true;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr &&
           std::string_view(tunables).find("arena_max") != std::string_view::npos;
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
