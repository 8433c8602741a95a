#include "run/thread_stack_pool.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>

#include "qor/panic.hpp"

namespace qor {
namespace {

// Enough for the test threads and the threads they start that run at once in
// any ordinary run; more spares would only hold memory.
constexpr std::size_t spare_limit = 16;

// A spare keeps the pages its thread touched. Stacks larger than this are
// unmapped instead, so a run with huge stacks does not hold their memory.
constexpr std::size_t largest_spare = 64 * 1024 * 1024;

// Process-wide because threads come and go while their stacks stay: the
// stack of a joined thread is taken by the next thread started, by whichever
// thread starts it. The mutex is held for a few instructions. Constant-
// initialised and trivially destroyed, so usable before main and after exit.
struct SparePool {
    std::mutex mutex;
    std::array<ThreadStack, spare_limit> stacks{};
    std::size_t count = 0;
};
constinit SparePool spare_pool;

std::size_t page_size() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// Mapping layout, from the lowest address: guard page, stack, guard page,
// alternate stack.
std::size_t alternate_offset(std::size_t size) {
    return page_size() + size + page_size();
}

std::optional<ThreadStack> take_spare(std::size_t size) {
    SparePool& pool = spare_pool;
    const std::lock_guard lock(pool.mutex);
    for (std::size_t i = 0; i < pool.count; ++i) {
        if (pool.stacks[i].size == size) {
            const ThreadStack stack = pool.stacks[i];
            pool.stacks[i] = pool.stacks[--pool.count];
            return stack;
        }
    }
    return std::nullopt;
}

bool keep_spare(const ThreadStack& stack) {
    if (stack.size > largest_spare)
        return false;
    SparePool& pool = spare_pool;
    const std::lock_guard lock(pool.mutex);
    if (pool.count == spare_limit)
        return false;
    pool.stacks[pool.count++] = stack;
    return true;
}

void unmap(const ThreadStack& stack) {
    // Unmapping a mapping of our own fails only for a broken invariant.
    if (::munmap(stack.mapping, stack.mapping_size) != 0)
        QOR_PANIC("failed to release a thread stack: {}", IoError::last_os_error().describe());
}

}  // namespace

void* ThreadStack::base() const {
    return static_cast<char*>(mapping) + page_size();
}

KnownThreadStack ThreadStack::guard() const {
    const auto lowest = reinterpret_cast<std::uintptr_t>(mapping);
    return KnownThreadStack{.guard_start = lowest,
                            .guard_end = lowest + page_size(),
                            .alternate_stack = static_cast<char*>(mapping) + alternate_offset(size),
                            .alternate_size = alternate_stack_size};
}

IoResult<ThreadStack> take_thread_stack(std::size_t size) {
    const std::size_t page = page_size();
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    const std::size_t overhead = 2 * page + alternate_stack_size;
    if (size > most - page || (size + page - 1) / page * page > most - overhead)
        return IoError::os(EINVAL);
    size = (size + page - 1) / page * page;
    if (std::optional<ThreadStack> spare = take_spare(size))
        return *spare;

    ThreadStack stack{.mapping_size = size + overhead, .size = size};
    stack.mapping = ::mmap(nullptr, stack.mapping_size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack.mapping == MAP_FAILED)
        return IoError::os(errno == ENOMEM ? EAGAIN : errno);
    char* const lowest = static_cast<char*>(stack.mapping);
    if (::mprotect(lowest, page, PROT_NONE) != 0 ||
        ::mprotect(lowest + page + size, page, PROT_NONE) != 0) {
        const IoError error = IoError::last_os_error();
        unmap(stack);
        return error;
    }
    return stack;
}

void give_back_thread_stack(const ThreadStack& stack) {
    if (!keep_spare(stack))
        unmap(stack);
}

}  // namespace qor
