#include "panic/stack_room.hpp"

#include <pthread.h>

#include <cstdint>

#include "panic/main_stack_floor.hpp"
#include "panic/thread_identity.hpp"

namespace qor {
namespace {

// The lowest usable address of the calling thread's stack. For the main
// thread it comes from the stack size limit, without the process's memory
// map that the C library would read.
std::optional<std::uintptr_t> stack_floor() {
    if (is_main_thread()) {
        IoResult<std::optional<std::uintptr_t>> floor = main_stack_floor();
        if (!floor)
            return std::nullopt;
        return floor.value();
    }
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0)
        return std::nullopt;
    void* stack_address = nullptr;
    std::size_t stack_size = 0;
    const int error = ::pthread_attr_getstack(&attributes, &stack_address, &stack_size);
    // Destroying attributes that pthread_getattr_np filled cannot fail.
    (void)::pthread_attr_destroy(&attributes);
    if (error != 0)
        return std::nullopt;
    return reinterpret_cast<std::uintptr_t>(stack_address);
}

}  // namespace

std::optional<std::size_t> stack_room_left() {
    const std::optional<std::uintptr_t> floor = stack_floor();
    // The frame's own address: a local variable may live elsewhere under
    // AddressSanitizer.
    const auto current = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (!floor || current < *floor)
        return std::nullopt;
    return current - *floor;
}

}  // namespace qor
