#include "core/fd_output.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace qor {
namespace {

// A descriptor in non-blocking mode (a pipe a log collector set up that way)
// refuses a write while its reader lags behind: wait until it takes bytes again.
IoStatus wait_until_writable(int fd) {
    pollfd polled{fd, POLLOUT, 0};
    while (::poll(&polled, 1, -1) < 0) {
        if (errno != EINTR)
            return IoError::last_os_error();
    }
    // Readiness, an error or a hang-up alike: the next write tells which.
    return {};
}

}  // namespace

IoStatus write_all_fd(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                QOR_TRY(wait_until_writable(fd));
                continue;
            }
            return IoError::last_os_error();
        }
        if (written == 0)
            return IoError::custom("WriteZero", "failed to write whole buffer");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace qor
