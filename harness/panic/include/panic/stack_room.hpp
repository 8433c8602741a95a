// How much of the calling thread's stack is still free.
#pragma once

#include <cstddef>
#include <optional>

namespace qor {

//! Bytes between the calling frame and the lowest address of the calling
//! thread's stack; nothing when the system cannot tell (or, for the main
//! thread, when its stack has no size limit).
std::optional<std::size_t> stack_room_left();

}  // namespace qor
