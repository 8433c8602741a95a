#include "report/file_output.hpp"

namespace qor {

IoResult<std::unique_ptr<FileOutput>> FileOutput::create(const std::string& path) {
    IoResult<LogFile> file = LogFile::create(path);
    if (!file)
        return file.error();
    return std::make_unique<FileOutput>(std::move(*file));
}

}  // namespace qor
