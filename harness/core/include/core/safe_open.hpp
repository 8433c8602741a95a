// Opening the files the harness writes or locks (the log file, the report
// file, the shard status file, the card lock) at paths that may lead through
// directories everyone may write to, such as /tmp and /run/lock.
//
// A symbolic link met at any component of the path is followed only when the
// kernel's protected-links rule would follow it: one that lies in a sticky
// directory everyone may write to is followed only when its owner is the
// effective user or the directory's owner. The harness applies the rule
// itself, at each component, so that it holds whatever the host's settings.
// The open never blocks (a FIFO without a reader, a device), and where a
// regular file is expected anything else is refused.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "core/io_error.hpp"

namespace qor {

//! False when `link` (a symlink's lstat) lies in `directory` (its parent's
//! stat), a sticky directory that everyone may write to, and is owned neither
//! by `user` nor by the directory's owner; true otherwise.
bool may_follow_symlink(const struct stat& link, const struct stat& directory, uid_t user);

//! What the opened path must name.
enum class ExpectedFile {
    //! A regular file: a FIFO, device, socket or directory is refused.
    regular,
    //! Anything that opens with the flags, such as /dev/stdout or /dev/null.
    any,
};

//! Opens `path` with `flags` (and `mode` when O_CREAT creates the file),
//! close-on-exec and without becoming the controlling terminal. Symbolic
//! links along the path are followed by the rule above; one that must not be
//! is refused with the Os error EACCES, and O_NOFOLLOW in `flags` refuses a
//! symbolic link as the last component (Os error ELOOP). Links within /proc
//! (/dev/stdout leads there) are the kernel's own and are followed as they
//! are. The open does not block; the descriptor returned is blocking again.
//! With ExpectedFile::regular anything but a regular file is refused with
//! the Custom error InvalidInput "`what` `path` is a FIFO, not a regular
//! file" (a character device, a directory, ...), before O_TRUNC empties
//! anything. Returns the descriptor, which the caller closes.
IoResult<int> open_checked(const std::string& path, int flags, mode_t mode, ExpectedFile expected,
                           std::string_view what);

}  // namespace qor
