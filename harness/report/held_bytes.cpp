#include "report/held_bytes.hpp"

#include "core/fd_output.hpp"

namespace qor {

IoStatus HeldBytes::flush() {
    if (held_.empty())
        return {};
    const IoStatus written = write_all_fd(fd_, held_);
    // The buffer keeps its capacity for the next line.
    held_.clear();
    return written;
}

}  // namespace qor
