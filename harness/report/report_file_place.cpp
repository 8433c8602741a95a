#include "report/report_file_place.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "core/planted_symlink.hpp"

namespace qor {
namespace {

// The checks that make `path` safe to write, in one place; `entry` is its lstat.
IoStatus check_report_path(const std::string& path, const struct stat& entry) {
    if (S_ISLNK(entry.st_mode))
        return check_symlink_may_be_followed(path, entry);
    if (S_ISDIR(entry.st_mode))
        return IoError::os(EISDIR);
    if (!S_ISREG(entry.st_mode))
        return IoError::custom("InvalidInput", fmt::format("`{}` is not a regular file", path));
    return {};
}

}  // namespace

IoStatus clear_report_file(const std::string& path) {
    // Names no file, as opening it would say; the partial name beside it would name one.
    if (path.empty())
        return IoError::os(ENOENT);
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        // Nothing there: nothing to remove. Any other failure (a missing
        // directory, no search permission) shows again when the file is made.
        return {};
    }
    QOR_TRY(check_report_path(path, entry));
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return IoError::last_os_error();
    return {};
}

std::string partial_report_path(const std::string& path) {
    return fmt::format("{}.partial-{}", path, ::getpid());
}

IoStatus move_report_into_place(const std::string& partial, const std::string& path) {
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        return IoError::last_os_error();
    return {};
}

}  // namespace qor
