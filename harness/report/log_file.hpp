// The log file of a run: one line per finished test, written as results arrive.
#pragma once

#include <string>
#include <string_view>

#include "core/io_error.hpp"

namespace qor {

//! An open log file; closed when dropped.
class LogFile {
  public:
    //! Creates the file, or empties it when it exists; a new file gets read
    //! and write permission for everyone as the file-creation mask allows.
    static IoResult<LogFile> create(const std::string& path);

    LogFile(LogFile&& other) noexcept;
    LogFile& operator=(LogFile&& other) = delete;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile();

    //! Writes all of `bytes` straight to the file, with no buffer of our own.
    IoStatus write_all(std::string_view bytes);
    //! Closes the file, reporting what the system reports on closing.
    IoStatus close();

  private:
    explicit LogFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace qor
