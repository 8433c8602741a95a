// A report output that is a file rather than standard output.
#pragma once

#include <memory>
#include <string>

#include "core/buffered_sink.hpp"
#include "core/console_output.hpp"
#include "core/log_file.hpp"

namespace qor {

//! Holds what is appended until `flush`, which writes it to the file with one
//! write-all; no colour. The file is always a new one (the report file's
//! partial document).
class FileOutput : public ConsoleOutput {
  public:
    //! Creates the file at `path`, which must not exist yet, as
    //! LogFile::create_new does.
    static IoResult<std::unique_ptr<FileOutput>> create_new(const std::string& path,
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
