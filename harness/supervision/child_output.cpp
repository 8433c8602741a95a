#include "supervision/child_output.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "core/fd_output.hpp"

namespace qor {
namespace {

// Copies go out in pieces of this size.
constexpr std::size_t copy_size = 64 * 1024;

// Copied bytes are given back to the system once this many have gathered,
// so a test that writes a lot holds memory only until the parent catches up.
constexpr std::uint64_t release_size = 1024 * 1024;

IoResult<int> make_file(const char* name) {
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd == -1)
        return IoError::last_os_error();
    // The child, the processes its tests start and their children all write
    // through this one open file: each write lands at the end.
    if (::fcntl(fd, F_SETFL, O_APPEND) == -1) {
        const IoError error = IoError::last_os_error();
        (void)::close(fd);
        return error;
    }
    return fd;
}

IoResult<bool> same_file(int first, int second) {
    struct stat first_stat {};
    struct stat second_stat {};
    if (::fstat(first, &first_stat) == -1 || ::fstat(second, &second_stat) == -1)
        return IoError::last_os_error();
    return first_stat.st_dev == second_stat.st_dev && first_stat.st_ino == second_stat.st_ino;
}

IoResult<std::uint64_t> file_size(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == -1)
        return IoError::last_os_error();
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace

IoResult<ChildOutputFiles> ChildOutputFiles::create() {
    IoResult<bool> shared = same_file(1, 2);
    if (!shared)
        return shared.error();
    IoResult<int> output = make_file("child standard output");
    if (!output)
        return output.error();
    std::vector<File> files{{*output, 1}};
    if (!*shared) {
        IoResult<int> error = make_file("child standard error");
        if (!error) {
            (void)::close(*output);
            return error.error();
        }
        files.push_back({*error, 2});
    }
    return ChildOutputFiles(std::move(files));
}

ChildOutputFiles::ChildOutputFiles(ChildOutputFiles&& other) noexcept
    : files_(std::exchange(other.files_, {})) {}

ChildOutputFiles::~ChildOutputFiles() {
    // Everything wanted from the files has been copied; closing frees them.
    for (const File& file : files_)
        (void)::close(file.fd);
}

IoStatus ChildOutputFiles::release_copied(File& file) {
    if (file.copied - file.released < release_size)
        return {};
    if (::fallocate(file.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                    static_cast<off_t>(file.released),
                    static_cast<off_t>(file.copied - file.released)) == -1)
        return IoError::last_os_error();
    file.released = file.copied;
    return {};
}

IoStatus ChildOutputFiles::copy_up_to(OutputSizes sizes) {
    const std::uint64_t ends[] = {sizes.standard_output, sizes.standard_error};
    std::string piece;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        File& file = files_[i];
        while (file.copied < ends[i]) {
            piece.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(ends[i] - file.copied, copy_size)));
            const ssize_t got =
                ::pread(file.fd, piece.data(), piece.size(), static_cast<off_t>(file.copied));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return IoError::last_os_error();
            // A test that shortened its output file took those bytes back.
            if (got == 0)
                break;
            QOR_TRY(write_all_fd(file.destination,
                                 std::string_view(piece.data(), static_cast<std::size_t>(got))));
            file.copied += static_cast<std::uint64_t>(got);
            QOR_TRY(release_copied(file));
        }
    }
    return {};
}

IoResult<OutputSizes> ChildOutputFiles::sizes() const {
    return output_sizes(standard_output(), standard_error());
}

IoResult<OutputSizes> output_sizes(int standard_output_file, int standard_error_file) {
    IoResult<std::uint64_t> output = file_size(standard_output_file);
    if (!output)
        return output.error();
    if (standard_error_file == standard_output_file)
        return OutputSizes{*output, *output};
    IoResult<std::uint64_t> error = file_size(standard_error_file);
    if (!error)
        return error.error();
    return OutputSizes{*output, *error};
}

}  // namespace qor
