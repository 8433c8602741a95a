#include "core/buffered_sink.hpp"

#include "core/fd_output.hpp"

namespace qor {

IoStatus BufferedSink::flush() {
    if (buffered_.empty())
        return {};
    const IoStatus written = write_all_fd(fd_, buffered_);
    // The buffer keeps its capacity for the next line.
    buffered_.clear();
    return written;
}

}  // namespace qor
