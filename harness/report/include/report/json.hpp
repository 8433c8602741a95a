// The JSON event stream: one JSON object per line for every step of a run or
// a listing, for programs that follow the run as it happens.
#pragma once

#include <memory>

#include "core/console_output.hpp"
#include "core/report_writer.hpp"

namespace qor {

//! Each event is one line "{ "key": value, ... }\n", handed to the output in
//! one write; optional members are left out, never written as null.
class JsonEventWriter : public ReportWriter {
  public:
    explicit JsonEventWriter(std::unique_ptr<ConsoleOutput> output);

    IoStatus begin_discovery() override;
    IoStatus test_discovered(const TestMeta& meta, std::string_view entry_kind) override;
    IoStatus end_discovery(const DiscoveryCounts& counts) override;
    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus test_started(const TestMeta& meta) override;
    IoStatus test_timed_out(const TestMeta& meta) override;
    IoStatus test_finished(const TestCompletion& completion, const RunState& state) override;
    IoStatus flush() override;
    IoResult<bool> end_run(const RunState& state) override;

  private:
    std::unique_ptr<ConsoleOutput> output_;
};

}  // namespace qor
