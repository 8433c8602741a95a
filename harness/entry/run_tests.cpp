#include "entry/run_tests.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli/selection.hpp"
#include "cli/sharding.hpp"
#include "core/fd_output.hpp"
#include "entry/crash_report.hpp"
#include "entry/exit_during_run.hpp"
#include "qor/panic.hpp"
#include "report/report_file_place.hpp"
#include "report/report_file_writer.hpp"
#include "report/run_outputs.hpp"
#include "report/run_reporter.hpp"
#include "report/terminal.hpp"
#include "report/writer_factory.hpp"
#include "run/processors.hpp"
#include "supervision/supervision_settings.hpp"
#include "supervision/supervisor.hpp"

namespace qor {

namespace {

// Whether the number of tests run at once can show in what the run does.
// It cannot when no selected test runs its body (all of them are ignored, or
// only benchmarks were asked for) and the report is not the json stream:
// each test is then reported as soon as it is started, in queue order, and
// only the json stream's started events show how many were started before
// the first result. The processor count costs reads of the control-group
// files, so such a run does without it.
bool thread_count_shows(const RunConfig& config, std::span<const QueuedTest> queue) {
    if (config.report_format == ReportFormat::json && queue.size() > 1)
        return true;
    return config.run_plain_tests &&
           std::any_of(queue.begin(), queue.end(),
                       [](const QueuedTest& test) { return !test.meta.ignored; });
}

}  // namespace

std::vector<QueuedTest> queued_tests(const RunConfig& config, std::span<const TestCase> tests) {
    std::vector<TestCase> selected = select_tests(config, tests);
    // A shard runs its share of the selection; the other shards' tests count
    // as filtered out, and the shuffle orders the share alone.
    if (config.shard)
        selected = tests_of_shard(*config.shard, std::move(selected));
    std::vector<QueuedTest> queue;
    for (TestCase& test : selected) {
        queue.push_back({std::move(test), queue.size()});
    }
    return queue;
}

IoStatus announce_and_order_tests(const RunConfig& config, std::size_t table_size,
                                  std::vector<QueuedTest>& queue, const RunEventHandler& on_event) {
    QOR_TRY(on_event(RunEvent{RunEvent::FilteredOut{table_size - queue.size()}}));
    const std::optional<std::uint64_t> seed = run_seed(config);
    QOR_TRY(on_event(RunEvent{RunEvent::Filtered{queue.size(), seed}}));
    if (seed)
        shuffle_order(*seed, queue);
    return {};
}

IoStatus run_queued_tests(const RunConfig& config, std::size_t table_size,
                          std::vector<QueuedTest> queue, const RunEventHandler& on_event,
                          std::chrono::nanoseconds warning_period) {
    QOR_TRY(announce_and_order_tests(config, table_size, queue, on_event));
    return run_loop(config, queue, on_event, warning_period);
}

IoStatus run_selected_tests(const RunConfig& config, std::span<const TestCase> tests,
                            const RunEventHandler& on_event,
                            std::chrono::nanoseconds warning_period) {
    return run_queued_tests(config, tests.size(), queued_tests(config, tests), on_event,
                            warning_period);
}

IoResult<bool> run_tests(const RunConfig& given, std::span<const TestCase> tests) {
    const auto supervision_read = read_supervision_settings();
    const auto* supervision = std::get_if<SupervisionSettings>(&supervision_read);
    if (!supervision)
        return IoError::custom("InvalidInput", std::get<std::string>(supervision_read));
    std::vector<QueuedTest> queue = queued_tests(given, tests);
    RunConfig config = given;
    // When the count cannot show, no body runs and nothing limits how many
    // tests start at once: all of them do.
    if (!config.thread_count) {
        config.thread_count = thread_count_shows(config, queue)
                                  ? processor_thread_count()
                                  : std::max<std::size_t>(queue.size(), 1);
    }
    const bool colour = use_colour(config.color_mode, config.no_capture);
    std::unique_ptr<ConsoleOutput> output = open_console_output(colour);
    const bool multi_threaded = config.thread_count.value_or(1) > 1;
    RunOutputs outputs(create_writer(config, std::move(output), colour, multi_threaded));

    std::optional<LogFile> log_file;
    if (config.log_path) {
        IoResult<LogFile> created = LogFile::create(*config.log_path);
        if (!created)
            return created.error();
        log_file.emplace(std::move(*created));
    }
    // The engines' report file is a protocol of its own, not a report format:
    // it needs no unstable options.
    std::optional<PartialFileRemovedOnExit> partial_report;
    std::optional<std::string> partial_report_file;
    if (const std::optional<std::string>& path = config.report_file_path) {
        IoResult<std::string> partial = partial_report_path(*path);
        if (!partial)
            return partial.error();
        partial_report_file = *partial;
        IoResult<std::unique_ptr<ReportWriter>> report_file =
            ReportFileWriter::create(*path, std::move(*partial),
                                     {.executable = config.executable_name, .shard = config.shard});
        if (!report_file)
            return report_file.error();
        // Only a file this run made is removed on the way out.
        partial_report.emplace(*partial_report_file);
        outputs.add(std::move(*report_file));
    }
    RunReporter reporter(outputs, std::move(log_file), config.show_output);

    const auto started = std::chrono::steady_clock::now();
    const RunEventHandler to_reporter = [&reporter](RunEvent event) {
        return reporter.handle_run_event(std::move(event));
    };
    if (supervision->supervised) {
        QOR_TRY(announce_and_order_tests(config, tests.size(), queue, to_reporter));
        QOR_TRY(run_supervised(config, tests, queue, to_reporter, supervision->time_limit));
        // Said where an unsupervised run's own error would be: the report
        // formats only say that the run failed.
        if (const std::optional<std::string>& error = reporter.state().run_error)
            QOR_TRY(write_all_fd(2, fmt::format("error: {}\n", *error)));
    } else {
        // Armed for the run alone: a crash before or after it has no report to complete.
        IoResult<std::unique_ptr<CrashReportGuard>> crash_report = CrashReportGuard::arm(
            reporter, queue, *config.thread_count, std::move(partial_report_file), started);
        if (crash_report) {
            CrashReportGuard& guard = **crash_report;
            QOR_TRY(run_queued_tests(
                config, tests.size(), std::move(queue),
                [&guard](RunEvent event) { return guard.forward(std::move(event)); }));
        } else if (const IoError& error = crash_report.error();
                   error.is_os() && error.os_code() == EAGAIN) {
            // Out of threads for now: the tests still run (on this thread
            // when need be), without a report of a crash.
            QOR_TRY(run_queued_tests(config, tests.size(), std::move(queue), to_reporter));
        } else {
            return crash_report.error();
        }
    }
    reporter.set_elapsed(std::chrono::steady_clock::now() - started);

    // With fail-fast the run may stop before every test is counted.
    if (!config.fail_fast && !reporter.counts_add_up()) {
        const RunState& state = reporter.state();
        QOR_PANIC("run counted {} passed, {} failed, {} ignored and {} measured of {} tests",
                  state.passed_count, state.failed_count, state.ignored_count, state.measured_count,
                  state.total_count);
    }
    return reporter.end_run();
}

}  // namespace qor
