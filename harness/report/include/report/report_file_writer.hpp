// The run's JUnit document written to a file as well, beside the report that
// goes to standard output in whatever format: what build servers and the
// engines that split runs across machines collect.
#pragma once

#include <memory>
#include <string>

#include "core/report_writer.hpp"
#include "report/file_output.hpp"
#include "report/junit.hpp"

namespace qor {

class ReportFileWriter : public ReportWriter {
  public:
    //! Wraps `writer` so that a run is also written as a JUnit document to the
    //! file at `path`, created (or emptied) now; the error when it cannot be.
    static IoResult<std::unique_ptr<ReportWriter>> create(std::unique_ptr<ReportWriter> writer,
                                                          const std::string& path);

    //! Listing is `writer`'s alone: the report file describes runs.
    IoStatus begin_discovery() override;
    IoStatus test_discovered(const TestMeta& meta, std::string_view entry_kind) override;
    IoStatus end_discovery(const DiscoveryCounts& counts) override;
    //! The run operations go to `writer` first, then to the file's JUnit
    //! writer; the first error is returned.
    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus test_started(const TestMeta& meta) override;
    IoStatus test_timed_out(const TestMeta& meta) override;
    IoStatus test_finished(const TestCompletion& completion, const RunState& state) override;
    IoStatus flush() override;
    //! Ends both reports, then closes the file; `writer`'s pass flag.
    IoResult<bool> end_run(const RunState& state) override;

  private:
    ReportFileWriter(std::unique_ptr<ReportWriter> writer, std::unique_ptr<FileOutput> file);

    std::unique_ptr<ReportWriter> writer_;
    FileOutput* file_;  //!< owned by `junit_`
    JunitReportWriter junit_;
};

}  // namespace qor
