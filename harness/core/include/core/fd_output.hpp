// Unbuffered writes to a file descriptor, retried on EINTR and waited out on
// EAGAIN, errors as values.
#pragma once

#include <string_view>

#include "core/io_error.hpp"

namespace qor {

//! Writes all of `bytes` to `fd`, retrying on EINTR and short writes; on a
//! non-blocking descriptor that is full, waits until it takes bytes again.
IoStatus write_all_fd(int fd, std::string_view bytes);

}  // namespace qor
