// Unbuffered writes to a file descriptor, retried on EINTR, errors as values.
#pragma once

#include <string_view>

#include "core/io_error.hpp"

namespace qor {

//! Writes all of `bytes` to `fd`, retrying on EINTR and short writes.
IoStatus write_all_fd(int fd, std::string_view bytes);

}  // namespace qor
