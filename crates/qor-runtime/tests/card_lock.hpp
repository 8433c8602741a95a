// Exclusive use of the Q760 card: an advisory lock on the card's lock file,
// shared by every runner launch of every process on the host.
#pragma once

#include <optional>
#include <string>

namespace qor_runtime {

//! Holds the exclusive lock (flock) on the card's lock file while it lives.
//! Each lock opens the file anew, so two locks exclude each other within one
//! process as well as across processes. The lock belongs to the open file, so
//! it lasts until every descriptor of it is closed: a runner that inherits
//! `fd()` keeps the card locked until it has ended, whoever ends first.
class CardLock {
  public:
    CardLock() = default;
    ~CardLock();
    CardLock(const CardLock&) = delete;
    CardLock& operator=(const CardLock&) = delete;

    //! Opens `path` (created if missing, mode 0666 reduced by the umask) as
    //! qor::open_regular_file does, a symbolic link as its last component
    //! refused, and waits until this process holds the exclusive lock on it,
    //! on the file the path still names once locked. Returns nothing on
    //! success, otherwise why not in the form error lines use: the OS error of
    //! the open or the lock, or that the path names something other than a
    //! regular file (a FIFO, a device, a directory).
    std::optional<std::string> acquire(const std::string& path);

    //! The locked descriptor, -1 before a successful `acquire`.
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

}  // namespace qor_runtime
