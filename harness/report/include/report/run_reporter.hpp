// The reporting side of a run: counts the results, writes the log lines and
// hands every event to the report writer.
#pragma once

#include <chrono>
#include <optional>

#include "core/io_error.hpp"
#include "core/log_file.hpp"
#include "core/report_writer.hpp"
#include "core/run_event.hpp"

namespace qor {

class RunReporter {
  public:
    //! `writer` must outlive the reporter.
    RunReporter(ReportWriter& writer, std::optional<LogFile> log_file, bool show_output);

    //! Updates the counters and lists, writes the log line of a result and
    //! calls the writer; the writer sees a result before it is counted. On
    //! an error, what the writer holds is flushed before the error is returned.
    IoStatus handle_run_event(RunEvent event);

    //! "ok NAME", "failed: MESSAGE NAME", ... with " <0.012s>" when the test
    //! was timed; nothing without a log file.
    IoStatus write_log_line(const TestCompletion& completion);

    //! Records the wall time of the run.
    void set_elapsed(std::chrono::nanoseconds elapsed) { state_.elapsed = elapsed; }

    //! Whether every test in the run has been counted exactly once.
    bool counts_add_up() const;

    //! Asks the writer for the summary, then closes the log file; on an
    //! error, what the writer holds is flushed first.
    IoResult<bool> end_run();

    const RunState& state() const { return state_; }

  private:
    //! Hands `event` to the counters and the writer.
    IoStatus dispatch(RunEvent& event);
    //! `status`, after flushing what the writer holds when it is an error.
    IoStatus flushed_on_error(IoStatus status);
    //! Counts a finished test and keeps its name and output, moved out of `completion`.
    void count(TestCompletion&& completion);

    ReportWriter& writer_;
    std::optional<LogFile> log_file_;
    RunState state_;
};

}  // namespace qor
