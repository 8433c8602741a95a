// Exclusive use of the Q760 card: an advisory lock on the card's lock file,
// shared by every runner launch of every process on the host.
#pragma once

#include <string>

namespace qor_runtime {

//! Holds the exclusive lock (flock) on the card's lock file while it lives.
//! Each lock opens the file anew, so two locks exclude each other within one
//! process as well as across processes.
class CardLock {
  public:
    CardLock() = default;
    ~CardLock();
    CardLock(const CardLock&) = delete;
    CardLock& operator=(const CardLock&) = delete;

    //! Opens `path` (created if missing, mode 0666 reduced by the umask;
    //! close-on-exec; a symbolic link is refused) and waits until this process
    //! holds the exclusive lock on it. Returns 0, or the OS error number of the
    //! open or the lock.
    int acquire(const std::string& path);

  private:
    int fd_ = -1;
};

}  // namespace qor_runtime
