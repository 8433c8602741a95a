#include "card_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qor/os_error.hpp"
#include "qor/regular_file.hpp"

namespace qor_runtime {

CardLock::~CardLock() {
    // Closing this descriptor drops this process's hold on the lock; a failed
    // close cannot keep it, so there is nothing left to report.
    if (fd_ != -1)
        (void)::close(fd_);
}

namespace {

// Opened read-only: only the lock is wanted. A symbolic link as the last
// component is refused; links along the path are followed as the harness
// follows them for its own files.
constexpr int open_flags = O_RDONLY | O_NOFOLLOW;

// An existing file is opened without O_CREAT: in a sticky world-writable
// directory such as /run/lock, protected_regular refuses O_CREAT on a file
// that another user created. Only a missing file is created, exclusively, and
// one that another process created meanwhile is opened as it stands.
qor::OpenedFile open_lock_file(const std::string& path) {
    while (true) {
        qor::OpenedFile existing = qor::open_regular_file(path, open_flags, 0, "QOR_CARD_LOCK");
        if (existing.fd != -1 || existing.os_error != ENOENT)
            return existing;
        qor::OpenedFile created =
            qor::open_regular_file(path, open_flags | O_CREAT | O_EXCL, 0666, "QOR_CARD_LOCK");
        if (created.fd != -1 || created.os_error != EEXIST)
            return created;
    }
}

std::string os_failure() {
    return qor::describe_os_error(errno);
}

// Waits for the exclusive lock; waiting counts as the test running, and an
// interrupted wait waits on. Returns 0 or the OS error number.
int lock_exclusively(int fd) {
    while (::flock(fd, LOCK_EX) == -1) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::optional<std::string> CardLock::acquire(const std::string& path) {
    // A lock on a file that was removed or replaced meanwhile excludes no one:
    // the next launch creates or opens the file the path names now. Such a
    // lock is dropped and the file at the path locked instead.
    while (true) {
        const qor::OpenedFile opened = open_lock_file(path);
        if (opened.fd == -1)
            return opened.error;
        const int fd = opened.fd;
        struct stat locked {};
        if (::fstat(fd, &locked) != 0) {
            std::string failure = os_failure();
            (void)::close(fd);
            return failure;
        }
        if (const int error = lock_exclusively(fd)) {
            (void)::close(fd);
            return qor::describe_os_error(error);
        }
        struct stat named {};
        const bool looked = ::lstat(path.c_str(), &named) == 0;
        if (looked && same_file(named, locked)) {
            fd_ = fd;
            return std::nullopt;
        }
        if (!looked && errno != ENOENT) {
            std::string failure = os_failure();
            (void)::close(fd);
            return failure;
        }
        // Closing the stale file's descriptor drops the lock on it.
        (void)::close(fd);
    }
}

}  // namespace qor_runtime
