// The log file of a listing or a run: created (or emptied) up front, one line per entry,
// written straight to the file as each entry is known.
#pragma once

#include <string>
#include <string_view>

#include "core/io_error.hpp"
#include "core/safe_open.hpp"

namespace qor {

class LogFile {
  public:
    //! Creates the file at `path`, or empties it when it exists; new files get
    //! read and write permission for everyone, as reduced by the umask. The
    //! file is opened as safe_open.hpp describes: a symbolic link that someone
    //! else may have planted in a sticky, world-writable directory, at any
    //! component of the path, is refused with the Os error EACCES, and with
    //! ExpectedFile::regular anything but a regular file is refused naming
    //! `what` (the setting that gave the path).
    static IoResult<LogFile> create(const std::string& path,
                                    ExpectedFile expected = ExpectedFile::any,
                                    std::string_view what = "--logfile");
    //! Creates the file at `path`, which must not exist yet: anything already
    //! there, a file or a link someone else made, is refused with the Os
    //! error EEXIST and left as it is. Opened otherwise as `create` opens.
    static IoResult<LogFile> create_new(const std::string& path, std::string_view what);

    LogFile(LogFile&& other) noexcept;
    LogFile& operator=(LogFile&&) = delete;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    //! Closes the file if `close` was not called.
    ~LogFile();

    //! Appends `text` completely (it is not buffered).
    IoStatus write_all(std::string_view text);
    //! Closes the file, reporting a failure to do so.
    IoStatus close();
    //! The open file's descriptor, owned by this object; -1 once closed.
    int fd() const { return fd_; }

  private:
    explicit LogFile(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace qor
