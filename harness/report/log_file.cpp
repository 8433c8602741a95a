#include "report/log_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "core/fd_output.hpp"

namespace qor {

IoResult<LogFile> LogFile::create(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd == -1)
        return IoError::last_os_error();
    return LogFile(fd);
}

LogFile::LogFile(LogFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// Reached with an open file only when the run ended early with an error,
// which is the one reported; a close failure would add nothing to it.
LogFile::~LogFile() {
    if (fd_ != -1)
        (void)::close(fd_);
}

IoStatus LogFile::write_all(std::string_view bytes) {
    return write_all_fd(fd_, bytes);
}

IoStatus LogFile::close() {
    // The descriptor is released by close() even when it reports an error.
    if (::close(std::exchange(fd_, -1)) == -1)
        return IoError::last_os_error();
    return {};
}

}  // namespace qor
