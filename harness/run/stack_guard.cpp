/*
 * Defines the guard's constructor and destructor out of line, both defaulted.
 */
#include "run/stack_guard.hpp"

namespace qor {

ThreadStackGuard::ThreadStackGuard() = default;
ThreadStackGuard::~ThreadStackGuard() = default;

}  // namespace qor
