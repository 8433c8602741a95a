// How many tests run at once when the command line does not say.
#pragma once

#include <cstddef>

namespace qor {

//! QOR_TEST_THREADS when set (a bad value panics), else the processors this
//! process may use (affinity mask and control-group quota), else 1.
std::size_t default_thread_count();

}  // namespace qor
