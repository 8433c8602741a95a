// The C library's allocator gives threads arenas of their own, up to eight
// per processor, each reserving 64 MiB of address space. Under a limit on the
// address space (`ulimit -v`), a run of many test threads filled the limit
// with arena reservations, and what needed address space next failed
// (captures, thread stacks, the C library's own bookkeeping, which aborts).
#pragma once

namespace qor {

//! When the process's address space is limited and the user has not chosen
//! an arena count (MALLOC_ARENA_MAX, GLIBC_TUNABLES), allows at most as many
//! arenas as half the limit holds (at least one). Without a limit, nothing
//! changes.
void bound_malloc_arenas_to_address_space();

}  // namespace qor
