// A report output that is a file rather than standard output.
#pragma once

#include <memory>
#include <string>

#include "core/buffered_sink.hpp"
#include "core/console_output.hpp"
#include "core/log_file.hpp"

namespace qor {

//! Holds what is appended until `flush`, which writes it to the file with one
//! write-all; no colour. The file is created (or emptied) as the log file is.
class FileOutput : public ConsoleOutput {
  public:
    //! Creates the file at `path`, or empties it when it exists, opened as
    //! LogFile::create opens it (`expected` and `what` as there).
    static IoResult<std::unique_ptr<FileOutput>> create(const std::string& path,
                                                        ExpectedFile expected,
                                                        std::string_view what);

    explicit FileOutput(LogFile file) : file_(std::move(file)), sink_(file_.fd()) {}

    IoStatus append(std::string_view bytes) override;
    IoStatus flush() override;
    //! Writes what is still held, then closes the file, reporting a failure
    //! to do either (a late write error on some file systems shows at close).
    IoStatus close();

  private:
    LogFile file_;
    BufferedSink sink_;
};

}  // namespace qor
