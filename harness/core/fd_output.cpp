#include "core/fd_output.hpp"

#include <unistd.h>

#include <cerrno>

namespace qor {

IoStatus write_all_fd(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return IoError::last_os_error();
        }
        if (written == 0)
            return IoError::custom("WriteZero", "failed to write whole buffer");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace qor
