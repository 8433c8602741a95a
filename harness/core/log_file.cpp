#include "core/log_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/fd_output.hpp"

namespace qor {

IoResult<LogFile> LogFile::create(const std::string& path, ExpectedFile expected,
                                  std::string_view what) {
    IoResult<int> fd = open_checked(path, O_WRONLY | O_CREAT | O_TRUNC, 0666, expected, what);
    if (!fd)
        return fd.error();
    return LogFile(*fd);
}

IoResult<LogFile> LogFile::create_new(const std::string& path, std::string_view what) {
    IoResult<int> fd =
        open_checked(path, O_WRONLY | O_CREAT | O_EXCL, 0666, ExpectedFile::regular, what);
    if (!fd)
        return fd.error();
    return LogFile(*fd);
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
