#include "core/safe_open.hpp"

#include "qor/regular_file.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace qor {

bool may_follow_symlink(const struct stat& link, const struct stat& directory, uid_t user) {
    const bool sticky = (directory.st_mode & S_ISVTX) != 0;
    const bool world_writable = (directory.st_mode & S_IWOTH) != 0;
    if (!sticky || !world_writable)
        return true;
    return link.st_uid == user || link.st_uid == directory.st_uid;
}

namespace {

// As many symbolic links as the kernel follows in one path before ELOOP.
constexpr int most_links = 40;

// Owns a descriptor met on the way; a failed close of a descriptor only used
// to look up names loses nothing.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            (void)::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

int open_retrying(int directory, const std::string& name, int flags, mode_t mode) {
    int fd = -1;
    do {
        fd = ::openat(directory, name.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

IoResult<Descriptor> open_directory(const char* path) {
    const int fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return IoError::last_os_error();
    return Descriptor(fd);
}

// The components of `path` still to walk, the next one last.
void push_components(std::vector<std::string>& pending, std::string_view path) {
    std::vector<std::string> components;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > at)
            components.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    // A trailing slash asks for a directory: "." keeps that so.
    if (!path.empty() && path.back() == '/')
        components.emplace_back(".");
    pending.insert(pending.end(), components.rbegin(), components.rend());
}

bool on_proc(int directory) {
    struct statfs filesystem {};
    return ::fstatfs(directory, &filesystem) == 0 && filesystem.f_type == PROC_SUPER_MAGIC;
}

std::string_view kind_of(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

IoError not_regular(const std::string& path, mode_t mode, std::string_view what) {
    return IoError::custom("InvalidInput", fmt::format("{} `{}` is {}, not a regular file", what,
                                                       path, kind_of(mode)));
}

// The link `name` in `directory` (`link` open on it with O_PATH), by the
// planted-link rule: its target, or why it must not be followed.
IoResult<std::string> follow(int directory, int link) {
    struct stat link_status {};
    struct stat directory_status {};
    if (::fstat(link, &link_status) != 0 || ::fstat(directory, &directory_status) != 0)
        return IoError::last_os_error();
    if (!may_follow_symlink(link_status, directory_status, ::geteuid()))
        return IoError::os(EACCES);
    std::array<char, PATH_MAX> target{};
    const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
    if (length < 0)
        return IoError::last_os_error();
    if (static_cast<std::size_t>(length) == target.size())
        return IoError::os(ENAMETOOLONG);
    return std::string(target.data(), static_cast<std::size_t>(length));
}

// Makes the opened `fd` what the caller asked for: a regular file when one is
// expected, emptied for O_TRUNC, blocking.
IoResult<int> finish_open(Descriptor fd, const std::string& path, int flags, ExpectedFile expected,
                          std::string_view what) {
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return IoError::last_os_error();
    if (expected == ExpectedFile::regular && !S_ISREG(status.st_mode))
        return not_regular(path, status.st_mode, what);
    const int status_flags = ::fcntl(fd.get(), F_GETFL);
    if (status_flags < 0 || ::fcntl(fd.get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0)
        return IoError::last_os_error();
    if ((flags & O_TRUNC) != 0 && S_ISREG(status.st_mode) && ::ftruncate(fd.get(), 0) != 0)
        return IoError::last_os_error();
    return fd.release();
}

// The error of an open of the last component that failed: where a regular
// file is expected and something else stands there (a FIFO without a reader
// fails with ENXIO, a directory with EISDIR), that it is no regular file.
IoError open_failure(int directory, const std::string& name, const std::string& path,
                     ExpectedFile expected, std::string_view what) {
    const IoError error = IoError::last_os_error();
    struct stat status {};
    if (expected == ExpectedFile::regular &&
        ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
        return not_regular(path, status.st_mode, what);
    return error;
}

}  // namespace

IoResult<int> open_checked(const std::string& path, int flags, mode_t mode, ExpectedFile expected,
                           std::string_view what) {
    if (path.empty())
        return IoError::os(ENOENT);
    const bool last_link_refused = (flags & O_NOFOLLOW) != 0;
    // Nothing is emptied before the file is known to be the right kind, and
    // the open itself never waits for a FIFO's other end or a device.
    const int last_flags = (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    IoResult<Descriptor> start = open_directory(path.front() == '/' ? "/" : ".");
    if (!start)
        return start.error();
    Descriptor directory = std::move(*start);
    std::vector<std::string> pending;
    push_components(pending, path);
    int links = 0;
    // Each turn takes one component; the last one ends the walk, and a link
    // puts its target's components (at least one) in its place.
    while (true) {
        if (pending.empty())
            return IoError::os(ENOENT);
        const std::string name = std::move(pending.back());
        pending.pop_back();
        const bool last = pending.empty();
        if (on_proc(directory.get())) {
            // The kernel's own links (/proc/self, /proc/self/fd/N) lead to
            // open objects rather than paths; no one can plant them.
            const int flags_here = last ? last_flags & ~O_NOFOLLOW : O_PATH | O_CLOEXEC;
            Descriptor next(open_retrying(directory.get(), name, flags_here, mode));
            if (next.get() < 0)
                return IoError::last_os_error();
            if (last)
                return finish_open(std::move(next), path, flags, expected, what);
            directory = std::move(next);
            continue;
        }
        if (last) {
            Descriptor file(open_retrying(directory.get(), name, last_flags, mode));
            if (file.get() >= 0)
                return finish_open(std::move(file), path, flags, expected, what);
            // ELOOP: the last component is a symbolic link (O_NOFOLLOW).
            if (errno != ELOOP || last_link_refused)
                return open_failure(directory.get(), name, path, expected, what);
        }
        Descriptor entry(open_retrying(directory.get(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
        if (entry.get() < 0)
            return IoError::last_os_error();
        struct stat status {};
        if (::fstat(entry.get(), &status) != 0)
            return IoError::last_os_error();
        if (S_ISLNK(status.st_mode)) {
            if (++links > most_links)
                return IoError::os(ELOOP);
            IoResult<std::string> target = follow(directory.get(), entry.get());
            if (!target)
                return target.error();
            if (target.value().empty())
                return IoError::os(ENOENT);
            if (target.value().front() == '/') {
                IoResult<Descriptor> root = open_directory("/");
                if (!root)
                    return root.error();
                directory = std::move(*root);
            }
            // The link stands for its target within the rest of the path.
            push_components(pending, target.value());
            continue;
        }
        if (last) {
            // The open above failed with ELOOP on something that is no link now: it changed.
            return IoError::os(ELOOP);
        }
        if (!S_ISDIR(status.st_mode))
            return IoError::os(ENOTDIR);
        directory = std::move(entry);
    }
}

OpenedFile open_regular_file(const std::string& path, int flags, mode_t mode,
                             std::string_view what) {
    IoResult<int> opened = open_checked(path, flags, mode, ExpectedFile::regular, what);
    if (opened)
        return OpenedFile{*opened, 0, {}};
    const IoError& error = opened.error();
    return OpenedFile{-1, error.is_os() ? error.os_code() : 0, error.describe()};
}

}  // namespace qor
