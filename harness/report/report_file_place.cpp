#include "report/report_file_place.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <fmt/format.h>

#include "core/safe_open.hpp"
#include "core/settings.hpp"

namespace qor {
namespace {

// The checks that make `path` safe to write, in one place: it is opened for
// writing as the report file would be (links planted at any component are
// refused, anything but a regular file is), without creating or emptying it.
// A symbolic link as the last component that the rule lets pass is checked
// through to the file it names, and then it is the link that is removed.
IoStatus check_report_path(const std::string& path) {
    IoResult<int> opened =
        open_checked(path, O_WRONLY, 0, ExpectedFile::regular, settings::xml_output_file.name);
    if (!opened) {
        // A link to nothing is removed like any stale entry.
        if (opened.error().is_os() && opened.error().os_code() == ENOENT)
            return {};
        return opened.error();
    }
    // Opened only to be checked; nothing was written through it.
    (void)::close(*opened);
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
    QOR_TRY(check_report_path(path));
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return IoError::last_os_error();
    return {};
}

IoResult<std::string> partial_report_path(const std::string& path) {
    std::uint64_t random = 0;
    ssize_t got = 0;
    do {
        got = ::getrandom(&random, sizeof random, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return IoError::last_os_error();
    // getrandom gives up to 256 bytes whole once the pool is ready, as it
    // is in any process that reaches a test run; a short read would leave
    // bits at zero, which only makes the name less random.
    return fmt::format("{}.partial-{}-{:016x}", path, ::getpid(), random);
}

IoStatus move_report_into_place(const std::string& partial, const std::string& path) {
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        return IoError::last_os_error();
    return {};
}

}  // namespace qor
