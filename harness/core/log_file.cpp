#include "core/log_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/fd_output.hpp"

namespace qor {

IoResult<LogFile> LogFile::create(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return IoError::last_os_error();
    return LogFile(fd);
}

LogFile::LogFile(LogFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LogFile::~LogFile() {
    // Reached with an open file only when an earlier error already ends the
    // listing or run; that error is the one reported, so a close failure adds nothing.
    if (fd_ >= 0)
        (void)::close(fd_);
}

IoStatus LogFile::write_all(std::string_view text) {
    return write_all_fd(fd_, text);
}

IoStatus LogFile::close() {
    // close is not retried on EINTR: the descriptor is released either way on Linux.
    const int result = ::close(std::exchange(fd_, -1));
    if (result < 0 && errno != EINTR)
        return IoError::last_os_error();
    return {};
}

}  // namespace qor
