// Spare alternate signal stacks, kept between threads so that starting a
// harness thread maps nothing and ending one unmaps nothing.
#pragma once

namespace qor {

//! A spare alternate stack mapping (guard page included), or null when none is kept.
void* take_spare_alternate_stack();

//! Keeps `mapping` for a later thread; false when enough are kept already and
//! the caller must release it. The stack must no longer be any thread's
//! alternate stack.
bool keep_spare_alternate_stack(void* mapping);

}  // namespace qor
