#include "panic/alternate_stack_pool.hpp"

#include <array>
#include <cstddef>
#include <mutex>

namespace qor {
namespace {

// Enough for the test threads and the threads they start that run at once in
// any ordinary run; more spares than that would only hold memory.
constexpr std::size_t spare_limit = 64;

// Process-wide because threads come and go while their stacks stay: a stack
// freed by one thread is taken by the next, whichever thread that is. The
// mutex makes it safe from any thread; it is held for a few instructions.
// Constant-initialised and trivially destroyed, so it is usable by threads
// that start before main or end after static destruction began.
struct SparePool {
    std::mutex mutex;
    std::array<void*, spare_limit> mappings{};
    std::size_t count = 0;
};
constinit SparePool spare_pool;

}  // namespace

void* take_spare_alternate_stack() {
    SparePool& pool = spare_pool;
    const std::lock_guard lock(pool.mutex);
    return pool.count == 0 ? nullptr : pool.mappings[--pool.count];
}

bool keep_spare_alternate_stack(void* mapping) {
    SparePool& pool = spare_pool;
    const std::lock_guard lock(pool.mutex);
    if (pool.count == spare_limit)
        return false;
    pool.mappings[pool.count++] = mapping;
    return true;
}

}  // namespace qor
