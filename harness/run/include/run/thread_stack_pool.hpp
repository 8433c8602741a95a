// Stacks for the threads the harness starts. Each is one mapping that holds
// what the thread's overflow guard needs: a guard page under the stack and,
// above it, an alternate signal stack behind a guard page of its own. A stack
// passes to the next thread once the thread that used it has been joined, so
// starting and ending a thread maps, unmaps and advises nothing, and the
// thread needs no system call to learn where its stack lies.
#pragma once

#include <cstddef>

#include "core/io_error.hpp"
#include "panic/stack_guard.hpp"

namespace qor {

struct ThreadStack {
    void* mapping = nullptr;
    std::size_t mapping_size = 0;
    //! Usable bytes, from `base()` up.
    std::size_t size = 0;

    //! The lowest usable address, just above the guard page.
    void* base() const;
    //! Where an overflow lands and the alternate stack, for the thread's guard.
    KnownThreadStack guard() const;
};

//! A stack of `size` bytes rounded up to whole pages: a spare one of that size
//! when there is one, else a new mapping. EINVAL when the size cannot be
//! mapped at all, EAGAIN when the memory is not there (as pthread_create says).
IoResult<ThreadStack> take_thread_stack(std::size_t size);

//! Hands back a stack whose thread has been joined; it is kept for a later
//! thread or unmapped.
void give_back_thread_stack(const ThreadStack& stack);

}  // namespace qor
