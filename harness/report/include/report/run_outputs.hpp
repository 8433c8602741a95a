// The outputs of one run: the report in the chosen format first, then any
// further outputs (the engines' report file) that take every event too. The
// chosen format decides whether the run passed; a further output records it.
#pragma once

#include <memory>
#include <vector>

#include "core/report_writer.hpp"

namespace qor {

class RunOutputs final : public ReportWriter {
  public:
    explicit RunOutputs(std::unique_ptr<ReportWriter> format);

    //! Adds an output that takes each event after the ones added before it.
    void add(std::unique_ptr<ReportWriter> output);

    //! Each operation goes to every output in turn; the first error stops it
    //! and is returned, so an output never sees an event an earlier one refused.
    IoStatus begin_discovery() override;
    IoStatus test_discovered(const TestMeta& meta, std::string_view entry_kind) override;
    IoStatus end_discovery(const DiscoveryCounts& counts) override;
    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus test_started(const TestMeta& meta) override;
    IoStatus test_timed_out(const TestMeta& meta) override;
    IoStatus test_finished(const TestCompletion& completion, const RunState& state) override;
    IoStatus flush() override;
    //! The chosen format's summary first: when it fails, no further output ends.
    IoResult<bool> end_run(const RunState& state) override;

  private:
    //! The chosen format first.
    std::vector<std::unique_ptr<ReportWriter>> outputs_;
};

}  // namespace qor
