#include "report/console.hpp"

#include <chrono>

#include <fmt/format.h>

#include "core/fd_output.hpp"
#include "entry/process_exit.hpp"
#include "qor/panic.hpp"
#include "report/console_driver.hpp"
#include "report/terminal.hpp"
#include "report/writer_factory.hpp"
#include "run/processors.hpp"
#include "run/run_loop.hpp"

namespace qor {
namespace {

// The thread count is read from the environment only when the command line
// leaves it open, so a bad setting cannot matter when it is overridden.
bool runs_tests_in_parallel(const RunConfig& config) {
    const std::size_t threads = config.thread_count ? *config.thread_count : default_thread_count();
    return threads > 1;
}

}  // namespace

std::unique_ptr<ReportWriter> create_listing_writer(const RunConfig& config) {
    RunConfig listing = config;
    // JUnit has no listing of its own; it lists like the pretty report.
    if (listing.report_format == ReportFormat::junit)
        listing.report_format = ReportFormat::pretty;
    return create_writer(listing, open_console_output(), false, false);
}

IoResult<bool> run_console(const RunConfig& config, std::span<const TestCase> tests) {
    std::unique_ptr<ConsoleOutput> output = open_console_output();
    const bool colour = use_colour(config.color_mode, config.no_capture);
    const bool multi_threaded = runs_tests_in_parallel(config);
    const std::unique_ptr<ReportWriter> writer =
        create_writer(config, std::move(output), colour, multi_threaded);

    std::optional<LogFile> log_file;
    if (config.log_path) {
        IoResult<LogFile> created = LogFile::create(*config.log_path);
        if (!created)
            return created.error();
        log_file.emplace(std::move(*created));
    }
    ConsoleDriver driver(*writer, std::move(log_file), config.show_output);

    const auto started = std::chrono::steady_clock::now();
    QOR_TRY(run_loop(config, tests, [&driver](RunEvent event) {
        return driver.handle_run_event(std::move(event));
    }));
    driver.set_elapsed(std::chrono::steady_clock::now() - started);

    // With fail-fast the run may stop before every test is counted.
    if (!config.fail_fast && !driver.counts_add_up()) {
        const RunState& state = driver.state();
        QOR_PANIC("run counted {} passed, {} failed, {} ignored and {} measured of {} tests",
                  state.passed_count, state.failed_count, state.ignored_count, state.measured_count,
                  state.total_count);
    }
    return driver.end_run();
}

void finish_run(const IoResult<bool>& result) {
    if (result.ok() && result.value())
        return;
    if (!result.ok()) {
        // Standard error is the last place to report to; if it fails, the status still tells.
        (void)write_all_fd(
            2, fmt::format("error: io error when running tests: {}\n", result.error().describe()));
    }
    exit_process(101);
}

}  // namespace qor
