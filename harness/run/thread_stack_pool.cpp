#include "run/thread_stack_pool.hpp"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/page_size.hpp"
#include "core/spare_pool.hpp"
#include "qor/panic.hpp"

namespace qor {
namespace {

// A spare keeps the pages its thread touched. Stacks larger than this are
// unmapped instead, so a run with huge stacks does not hold their memory.
constexpr std::size_t largest_spare = 64 * 1024 * 1024;

// Process-wide because threads come and go while their stacks stay: the
// stack of a joined thread is taken by the next thread started, by whichever
// thread starts it. 16 is enough for the test threads and the threads they
// start that run at once in any ordinary run; more spares would only hold memory.
constinit SparePool<ThreadStack, 16> spare_stacks;

// Mapping layout, from the lowest address: guard page, stack, guard page,
// alternate stack.
std::size_t alternate_offset(std::size_t size) {
    return page_size() + size + page_size();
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
    if (size > most - page || whole_pages(size) > most - overhead)
        return IoError::os(EINVAL);
    size = whole_pages(size);
    if (std::optional<ThreadStack> spare =
            spare_stacks.take([size](const ThreadStack& kept) { return kept.size == size; }))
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
    if (stack.size > largest_spare || !spare_stacks.keep(stack))
        unmap(stack);
}

}  // namespace qor
