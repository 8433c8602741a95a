#include "report/file_output.hpp"

namespace qor {

IoResult<std::unique_ptr<FileOutput>> FileOutput::create(const std::string& path,
                                                         ExpectedFile expected,
                                                         std::string_view what) {
    IoResult<LogFile> file = LogFile::create(path, expected, what);
    if (!file)
        return file.error();
    return std::make_unique<FileOutput>(std::move(*file));
}

IoStatus FileOutput::append(std::string_view bytes) {
    sink_.append(bytes);
    return {};
}

IoStatus FileOutput::flush() {
    return sink_.flush();
}

IoStatus FileOutput::close() {
    QOR_TRY(sink_.flush());
    return file_.close();
}

}  // namespace qor
