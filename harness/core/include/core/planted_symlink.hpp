// Whether a symlink may be followed where anyone could have planted it: the
// rule Linux applies with fs.protected_symlinks=1, checked by the harness
// itself so that it holds whatever that setting is.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "core/io_error.hpp"

namespace qor {

//! False when `link` (a symlink's lstat) lies in `directory` (its parent's
//! stat), a sticky directory that everyone may write to, and is owned neither
//! by `user` nor by the directory's owner; true otherwise.
bool may_follow_symlink(const struct stat& link, const struct stat& directory, uid_t user);

//! The directory that holds the last component of `path` ("." when there is
//! no slash, "/" for a path directly under the root).
std::string parent_directory(const std::string& path);

//! Checks the symlink at `path` (whose lstat is `link`) by the rule above for
//! the effective user: Os error EACCES when it must not be followed, the
//! error of reading its parent directory when that fails.
IoStatus check_symlink_may_be_followed(const std::string& path, const struct stat& link);

}  // namespace qor
