// Opening a file at a path where other users could have planted a symbolic
// link or a special file (/tmp, /run/lock): the harness opens the files it
// writes this way, and offers it to suites for theirs (a runner's lock file).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qor {

//! An opened descriptor, or why there is none.
struct OpenedFile {
    int fd = -1;        //!< the descriptor (the caller closes it), -1 on failure
    int os_error = 0;   //!< the OS error number of a failure, 0 for any other
    std::string error;  //!< a failure in the form error lines use; empty on success
};

//! Opens the regular file at `path` with `flags` (and `mode` when O_CREAT
//! creates it), close-on-exec, never blocking in the open. A symbolic link
//! anywhere along the path that lies in a sticky directory everyone may write
//! to is followed only when the effective user or the directory's owner owns
//! it (refused otherwise with EACCES); O_NOFOLLOW refuses one as the last
//! component (ELOOP). Anything but a regular file is refused, naming `what`
//! (the setting that gave the path): "`what` `path` is a FIFO, not a regular
//! file", before O_TRUNC empties anything.
OpenedFile open_regular_file(const std::string& path, int flags, mode_t mode,
                             std::string_view what);

}  // namespace qor
