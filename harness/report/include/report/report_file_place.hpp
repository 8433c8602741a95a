// Where the report file lives while it is written: whole or absent. The
// document is written beside its final path under a partial name and renamed
// into place when complete, and a run first removes what an earlier run left,
// so a run that never completes leaves no file at the path.
#pragma once

#include <string>

#include "core/io_error.hpp"

namespace qor {

//! Checks that the harness may write at `path` (a symlink someone else may
//! have planted in a sticky, world-writable directory: Os error EACCES; a
//! directory: EISDIR; anything else that is not a regular file or a symlink:
//! an InvalidInput error; the empty path: ENOENT), then removes what is
//! there, if anything.
IoStatus clear_report_file(const std::string& path);

//! A name for the document of `path` while it is written: in the same
//! directory, so that the rename is atomic, with this process's id and 64
//! random bits, so that nobody can make a file of that name in advance.
//! The error when no random bits can be had.
IoResult<std::string> partial_report_path(const std::string& path);

//! Renames the complete document at `partial` to `path`, replacing whatever is there.
IoStatus move_report_into_place(const std::string& partial, const std::string& path);

}  // namespace qor
