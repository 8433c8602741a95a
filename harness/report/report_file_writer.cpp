#include "report/report_file_writer.hpp"

#include <time.h>
#include <unistd.h>

#include <array>

#include <fmt/format.h>

#include "core/settings.hpp"
#include "report/report_file_place.hpp"

namespace qor {
namespace {

IoResult<std::string> host_name() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return IoError::last_os_error();
    return std::string(name.data());
}

// The wall-clock time now, in UTC: "YYYY-MM-DDTHH:MM:SSZ".
std::string utc_timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    struct tm utc {};
    if (::gmtime_r(&now, &utc) == nullptr)
        return "1970-01-01T00:00:00Z";
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

}  // namespace

IoResult<std::unique_ptr<ReportWriter>> ReportFileWriter::create(const std::string& path,
                                                                 std::string partial,
                                                                 ReportFileSuite suite) {
    IoResult<std::string> host = host_name();
    if (!host)
        return host.error();
    suite.hostname = std::move(*host);
    // Never a file someone else made: whoever made it could read or replace
    // the document before it is renamed into place.
    IoResult<std::unique_ptr<FileOutput>> file =
        FileOutput::create_new(partial, settings::xml_output_file.name);
    if (!file)
        return file.error();
    return std::unique_ptr<ReportWriter>(
        new ReportFileWriter(std::move(*file), path, std::move(partial), std::move(suite)));
}

ReportFileWriter::ReportFileWriter(std::unique_ptr<FileOutput> file, std::string path,
                                   std::string partial, ReportFileSuite suite)
    : file_(std::move(file)),
      path_(std::move(path)),
      partial_(std::move(partial)),
      suite_(std::move(suite)) {}

ReportFileWriter::~ReportFileWriter() {
    // Reached with a partial file only when an earlier error (or a panic)
    // already ends the run; that is what is reported, and the document is
    // absent either way, so a failure to remove the leftover adds nothing.
    if (!partial_.empty())
        (void)::unlink(partial_.c_str());
}

IoStatus ReportFileWriter::begin_run(std::size_t /*test_count*/,
                                     std::optional<std::uint64_t> /*shuffle_seed*/) {
    suite_.timestamp = utc_timestamp();
    started_ = std::chrono::steady_clock::now();
    return {};
}

IoStatus ReportFileWriter::test_finished(const TestCompletion& completion, const RunState& state) {
    // Output is kept only where the document shows it.
    const bool shows_output = completion.outcome.is_failure() ||
                              (completion.outcome.kind == Outcome::Kind::ok && state.show_output);
    tests_.push_back(ReportFileTest{
        .meta = completion.meta,
        .outcome = completion.outcome,
        .time = completion.run_time.value_or(std::chrono::nanoseconds::zero()),
        .output = shows_output ? std::string(completion.output.text()) : std::string(),
        .panic_message = completion.panic_message,
    });
    return {};
}

IoResult<bool> ReportFileWriter::end_run(const RunState& state) {
    suite_.time = std::chrono::steady_clock::now() - started_;
    suite_.run_error = state.run_error;
    QOR_TRY(file_->append(report_file_document(suite_, tests_, state.show_output)));
    QOR_TRY(file_->close());
    QOR_TRY(move_report_into_place(partial_, path_));
    partial_.clear();
    return state.passed();
}

}  // namespace qor
