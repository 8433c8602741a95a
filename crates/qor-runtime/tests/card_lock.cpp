#include "card_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace qor_runtime {

CardLock::~CardLock() {
    // Closing the only descriptor of the open file releases the lock; a failed
    // close cannot keep it, so there is nothing left to report.
    if (fd_ != -1)
        (void)::close(fd_);
}

namespace {

constexpr int open_flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW;

// An existing file is opened without O_CREAT: in a sticky world-writable
// directory such as /run/lock, protected_regular refuses O_CREAT on a file
// that another user created. Only a missing file is created, exclusively, and
// one that another process created meanwhile is opened as it stands.
int open_lock_file(const char* path) {
    while (true) {
        const int existing = ::open(path, open_flags);
        if (existing != -1 || errno != ENOENT)
            return existing;
        const int created = ::open(path, open_flags | O_CREAT | O_EXCL, 0666);
        if (created != -1 || errno != EEXIST)
            return created;
    }
}

}  // namespace

int CardLock::acquire(const std::string& path) {
    const int fd = open_lock_file(path.c_str());
    if (fd == -1)
        return errno;
    // Waiting here counts as the test running; an interrupted wait waits on.
    while (::flock(fd, LOCK_EX) == -1) {
        if (errno != EINTR) {
            const int error = errno;
            (void)::close(fd);
            return error;
        }
    }
    fd_ = fd;
    return 0;
}

}  // namespace qor_runtime
