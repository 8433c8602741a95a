// The quiet report: one character per passing or ignored test, wrapped into
// progress lines with a counter, a line of its own for each failure, and the
// same summary as the pretty report.
#pragma once

#include <cstddef>
#include <memory>

#include "core/console_output.hpp"
#include "core/report_writer.hpp"

namespace qor {

class TerseWriter : public ReportWriter {
  public:
    //! A progress line holds at most this many result characters before its counter.
    static constexpr std::size_t progress_line_width = 87;

    //! Writes to `output`, colouring the result characters when `use_colour`;
    //! the layout is the same whether tests run in parallel or not.
    TerseWriter(std::unique_ptr<ConsoleOutput> output, bool use_colour);

    IoStatus test_discovered(const TestMeta& meta, std::string_view entry_kind) override;
    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus test_timed_out(const TestMeta& meta) override;
    IoStatus test_finished(const TestCompletion& completion, const RunState& state) override;
    IoStatus flush() override;
    IoResult<bool> end_run(const RunState& state) override;

  private:
    IoStatus write_result_character(std::string_view character, Colour colour);
    IoStatus write_failure_line(const TestMeta& meta);
    IoStatus add_progress_counter();

    std::unique_ptr<ConsoleOutput> output_;
    bool use_colour_;
    std::size_t reported_count_ = 0;
    std::size_t column_ = 0;
    std::size_t run_size_ = 0;
};

}  // namespace qor
