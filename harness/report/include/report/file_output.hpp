// A report output that is a file rather than standard output.
#pragma once

#include <memory>
#include <string>

#include "core/console_output.hpp"
#include "core/log_file.hpp"

namespace qor {

//! Writes straight to a file, created (or emptied) as the log file is; no colour.
class FileOutput : public ConsoleOutput {
  public:
    //! Creates the file at `path`, or empties it when it exists.
    static IoResult<std::unique_ptr<FileOutput>> create(const std::string& path);

    explicit FileOutput(LogFile file) : file_(std::move(file)) {}

    IoStatus write_all(std::string_view bytes) override { return file_.write_all(bytes); }
    //! Nothing to do: every write goes to the file at once.
    IoStatus flush() override { return {}; }
    //! Closes the file, reporting a failure to do so (a late write error on some file systems).
    IoStatus close() { return file_.close(); }

  private:
    LogFile file_;
};

}  // namespace qor
