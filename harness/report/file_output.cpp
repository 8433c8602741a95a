/*
 * Appending reports success at once because bytes only gather in the sink; write errors surface
 * from flush or close.
 */
#include "report/file_output.hpp"

namespace qor {

IoResult<std::unique_ptr<FileOutput>> FileOutput::create_new(const std::string& path,
                                                             std::string_view what) {
    IoResult<LogFile> file = LogFile::create_new(path, what);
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
    // Held bytes must go out while the descriptor is open; if this fails, its error is returned
    // and the close below is skipped.
    QOR_TRY(sink_.flush());
    return file_.close();
}

}  // namespace qor
