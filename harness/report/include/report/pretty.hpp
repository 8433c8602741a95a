// The default report: one readable line per test, the output of failed
// tests at the end, and a one-line summary.
#pragma once

#include <memory>
#include <optional>

#include "core/console_output.hpp"
#include "core/report_writer.hpp"
#include "core/run_config.hpp"

namespace qor {

class PrettyWriter : public ReportWriter {
  public:
    //! With `multi_threaded` off, a test's name is shown while it runs and its
    //! result completes the line; with it on, the whole line comes with the
    //! result. Durations are shown only when there is a `timing` policy.
    PrettyWriter(std::unique_ptr<ConsoleOutput> output, bool use_colour, bool multi_threaded,
                 std::optional<TimingPolicy> timing);

    IoStatus test_discovered(const TestMeta& meta, std::string_view entry_kind) override;
    IoStatus end_discovery(const DiscoveryCounts& counts) override;
    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus test_started(const TestMeta& meta) override;
    IoStatus test_timed_out(const TestMeta& meta) override;
    IoStatus test_finished(const TestCompletion& completion, const RunState& state) override;
    IoStatus flush() override;
    IoResult<bool> end_run(const RunState& state) override;

  private:
    IoStatus add_duration(const TestCompletion& completion);

    std::unique_ptr<ConsoleOutput> output_;
    bool use_colour_;
    bool multi_threaded_;
    std::optional<TimingPolicy> timing_;
};

}  // namespace qor
