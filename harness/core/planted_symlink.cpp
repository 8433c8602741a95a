/*
 * Judges whether a symbolic link may be followed: in a directory both sticky and world-writable,
 * only one owned by the given user or by the directory's owner may be; elsewhere any may.
 */
#include "core/planted_symlink.hpp"

#include <unistd.h>

#include <cerrno>

namespace qor {

bool may_follow_symlink(const struct stat& link, const struct stat& directory, uid_t user) {
    const bool sticky = (directory.st_mode & S_ISVTX) != 0;
    const bool world_writable = (directory.st_mode & S_IWOTH) != 0;
    if (!sticky || !world_writable)
        return true;
    return link.st_uid == user || link.st_uid == directory.st_uid;
}

std::string parent_directory(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

IoStatus check_symlink_may_be_followed(const std::string& path, const struct stat& link) {
    struct stat directory {};
    // stat follows links, so a parent that is itself a link is judged by the directory it leads
    // to.
    if (::stat(parent_directory(path).c_str(), &directory) != 0)
        return IoError::last_os_error();
    if (!may_follow_symlink(link, directory, ::geteuid()))
        return IoError::os(EACCES);
    return {};
}

}  // namespace qor
