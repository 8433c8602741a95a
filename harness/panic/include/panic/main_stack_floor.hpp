// Where the main thread's stack ends at the bottom, found without reading
// the process's memory map.
#pragma once

#include <cstdint>
#include <optional>

#include "core/io_error.hpp"

namespace qor {

//! The lowest address the main thread's stack can grow down to: its top less
//! the stack size limit in whole pages, as the kernel grows the stack.
//! Nothing when the limit is unlimited or reaches past the bottom of the
//! address space, or when the top cannot be found; an error when the limit
//! cannot be read.
IoResult<std::optional<std::uintptr_t>> main_stack_floor();

}  // namespace qor
