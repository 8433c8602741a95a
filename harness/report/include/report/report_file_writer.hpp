// The run's JUnit document written to a file as well, beside the report that
// goes to standard output in whatever format: what build servers and the
// engines that split runs across machines collect. The file is whole or
// absent: the document is written under a partial name beside the final
// path and renamed into place once complete.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/report_writer.hpp"
#include "report/file_output.hpp"
#include "report/report_file_document.hpp"

namespace qor {

class ReportFileWriter : public ReportWriter {
  public:
    //! Wraps `writer` so that a run is also written as the report file's
    //! document (see report_file_document.hpp) for `suite` (its hostname is
    //! filled in here) to `path`. The document is written at `partial` (a
    //! name from partial_report_path), created now and exclusively: the
    //! error when it cannot be, or when something is there already.
    static IoResult<std::unique_ptr<ReportWriter>> create(std::unique_ptr<ReportWriter> writer,
                                                          const std::string& path,
                                                          std::string partial,
                                                          ReportFileSuite suite);
    //! Removes the partial file when the document never got into place.
    ~ReportFileWriter() override;
    ReportFileWriter(const ReportFileWriter&) = delete;
    ReportFileWriter& operator=(const ReportFileWriter&) = delete;

    //! Listing is `writer`'s alone: the report file describes runs.
    IoStatus begin_discovery() override;
    IoStatus test_discovered(const TestMeta& meta, std::string_view entry_kind) override;
    IoStatus end_discovery(const DiscoveryCounts& counts) override;
    //! The run operations go to `writer`; the first error is returned. The
    //! file's document takes the run's start and each finished test.
    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus test_started(const TestMeta& meta) override;
    IoStatus test_timed_out(const TestMeta& meta) override;
    IoStatus test_finished(const TestCompletion& completion, const RunState& state) override;
    IoStatus flush() override;
    //! Ends `writer`'s report, then writes the document, closes the file and
    //! renames it into place; `writer`'s pass flag.
    IoResult<bool> end_run(const RunState& state) override;

  private:
    ReportFileWriter(std::unique_ptr<ReportWriter> writer, std::unique_ptr<FileOutput> file,
                     std::string path, std::string partial, ReportFileSuite suite);

    std::unique_ptr<ReportWriter> writer_;
    std::unique_ptr<FileOutput> file_;
    std::string path_;
    std::string partial_;  //!< where the document is written; empty once renamed
    ReportFileSuite suite_;
    std::chrono::steady_clock::time_point started_{};
    std::vector<ReportFileTest> tests_;
};

}  // namespace qor
