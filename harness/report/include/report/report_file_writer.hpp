// The run's JUnit document written to a file, one more output of the run
// beside the report that goes to standard output in whatever format: what
// build servers and the engines that split runs across machines collect. The file is whole or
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
    //! An output that writes the run as the report file's document (see
    //! report_file_document.hpp) for `suite` (its hostname is filled in
    //! here) to `path`. The document is written at `partial` (a name from
    //! partial_report_path), created now and exclusively: the error when it
    //! cannot be, or when something is there already.
    static IoResult<std::unique_ptr<ReportWriter>> create(const std::string& path,
                                                          std::string partial,
                                                          ReportFileSuite suite);
    //! Removes the partial file when the document never got into place.
    ~ReportFileWriter() override;
    ReportFileWriter(const ReportFileWriter&) = delete;
    ReportFileWriter& operator=(const ReportFileWriter&) = delete;

    //! The document takes the run's start and each finished test; listing
    //! writes nothing (the report file describes runs).
    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus test_finished(const TestCompletion& completion, const RunState& state) override;
    //! Writes the document, closes the file and renames it into place;
    //! whether the run passed.
    IoResult<bool> end_run(const RunState& state) override;

  private:
    ReportFileWriter(std::unique_ptr<FileOutput> file, std::string path, std::string partial,
                     ReportFileSuite suite);

    std::unique_ptr<FileOutput> file_;
    std::string path_;
    std::string partial_;  //!< where the document is written; empty once renamed
    ReportFileSuite suite_;
    std::chrono::steady_clock::time_point started_{};
    std::vector<ReportFileTest> tests_;
};

}  // namespace qor
