#include "report/report_file_writer.hpp"

#include "core/log_file.hpp"
#include "core/settings.hpp"

namespace qor {

IoResult<std::unique_ptr<ReportWriter>> ReportFileWriter::create(
    std::unique_ptr<ReportWriter> writer, const std::string& path) {
    // The engine names a file to create: a FIFO or device there is refused.
    IoResult<LogFile> file =
        LogFile::create(path, ExpectedFile::regular, settings::xml_output_file.name);
    if (!file)
        return file.error();
    return std::unique_ptr<ReportWriter>(
        new ReportFileWriter(std::move(writer), std::make_unique<FileOutput>(std::move(*file))));
}

ReportFileWriter::ReportFileWriter(std::unique_ptr<ReportWriter> writer,
                                   std::unique_ptr<FileOutput> file)
    : writer_(std::move(writer)), file_(file.get()), junit_(std::move(file)) {}

IoStatus ReportFileWriter::begin_discovery() {
    return writer_->begin_discovery();
}

IoStatus ReportFileWriter::test_discovered(const TestMeta& meta, std::string_view entry_kind) {
    return writer_->test_discovered(meta, entry_kind);
}

IoStatus ReportFileWriter::end_discovery(const DiscoveryCounts& counts) {
    return writer_->end_discovery(counts);
}

IoStatus ReportFileWriter::begin_run(std::size_t test_count,
                                     std::optional<std::uint64_t> shuffle_seed) {
    QOR_TRY(writer_->begin_run(test_count, shuffle_seed));
    return junit_.begin_run(test_count, shuffle_seed);
}

IoStatus ReportFileWriter::test_started(const TestMeta& meta) {
    QOR_TRY(writer_->test_started(meta));
    return junit_.test_started(meta);
}

IoStatus ReportFileWriter::test_timed_out(const TestMeta& meta) {
    QOR_TRY(writer_->test_timed_out(meta));
    return junit_.test_timed_out(meta);
}

IoStatus ReportFileWriter::test_finished(const TestCompletion& completion, const RunState& state) {
    QOR_TRY(writer_->test_finished(completion, state));
    return junit_.test_finished(completion, state);
}

IoStatus ReportFileWriter::flush() {
    QOR_TRY(writer_->flush());
    return junit_.flush();
}

IoResult<bool> ReportFileWriter::end_run(const RunState& state) {
    IoResult<bool> passed = writer_->end_run(state);
    if (!passed)
        return passed;
    QOR_TRY(junit_.end_run(state));
    QOR_TRY(file_->close());
    return passed;
}

}  // namespace qor
