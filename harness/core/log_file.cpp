#include "core/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/fd_output.hpp"
#include "core/planted_symlink.hpp"

namespace qor {

namespace {

constexpr int log_file_flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;

// Enough for a path whose last component turns into a symlink once between
// the look and the open; an entry that keeps changing gets the open's error.
constexpr int open_attempts = 3;

int open_retrying(const std::string& path, int flags) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

IoResult<LogFile> LogFile::create(const std::string& path) {
    // A final symlink is followed only when the planted-symlink rule allows it.
    // Anything else is opened without following one, so that a symlink
    // planted after the look is refused by the open (ELOOP) and looked at again.
    for (int attempt = 1;; ++attempt) {
        // When the look fails (no such file yet, an unreadable directory), the
        // open below meets the same condition and reports it, or creates the file.
        struct stat entry {};
        const bool is_symlink = ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
        if (is_symlink)
            QOR_TRY(check_symlink_may_be_followed(path, entry));
        const int fd =
            open_retrying(path, is_symlink ? log_file_flags : log_file_flags | O_NOFOLLOW);
        if (fd >= 0)
            return LogFile(fd);
        if (is_symlink || errno != ELOOP || attempt == open_attempts)
            return IoError::last_os_error();
    }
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
