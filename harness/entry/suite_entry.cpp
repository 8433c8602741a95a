#include "qor/run_suite.hpp"

#include <optional>

#include <fmt/format.h>

#include "cli/command_line.hpp"
#include "cli/listing.hpp"
#include "core/fd_output.hpp"
#include "core/process_exit.hpp"
#include "core/settings.hpp"
#include "entry/exit_during_run.hpp"
#include "entry/output_file_clash.hpp"
#include "entry/report_output_owner.hpp"
#include "entry/run_tests.hpp"
#include "entry/shard_settings.hpp"
#include "entry/terminate_during_run.hpp"
#include "panic/panic.hpp"
#include "panic/panic_report.hpp"
#include "registry/run_actions.hpp"
#include "report/report_file_place.hpp"
#include "report/writer_factory.hpp"
#include "run/processors.hpp"
#include "run/stack_size_setting.hpp"
#include "supervision/supervised_child.hpp"
#include "supervision/supervision_settings.hpp"

namespace qor {
namespace {

[[noreturn]] void fail_with_error_line(const std::string& line) {
    // Standard error is the last place to report to; if it fails, the status still tells.
    (void)write_all_fd(2, line);
    exit_process(101);
}

// Returns on a passing run; otherwise ends the process with status 101, after
// the error line for an I/O error.
void finish_run(const IoResult<bool>& result) {
    if (result.ok() && result.value())
        return;
    if (!result.ok())
        fail_with_error_line(
            fmt::format("error: io error when running tests: {}\n", result.error().describe()));
    exit_process(101);
}

// What an earlier run left at the report file's path goes before anything
// can stop this run, so that a run that never completes leaves no file there.
void clear_report_file_of_run(const std::optional<std::string>& path) {
    if (!path)
        return;
    if (const IoStatus cleared = clear_report_file(*path); !cleared) {
        fail_with_error_line(
            fmt::format("error: io error when running tests: {}\n", cleared.error().describe()));
    }
}

// The file name of the executable, from the process's first argument.
std::string executable_name(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return "test";
    const std::string& program = arguments.front();
    return program.substr(program.find_last_of('/') + 1);
}

void list_or_run(std::span<const TestCase> tests, const std::vector<std::string>& arguments) {
    ParseResult parsed = parse_command_line(arguments);
    if (std::holds_alternative<HelpShown>(parsed))
        return;
    if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
        fail_with_error_line(fmt::format("error: {}\n", error->message));
    }
    RunConfig& config = std::get<RunConfig>(parsed);
    if (config.list_only) {
        const auto writer = create_listing_writer(config);
        if (const IoStatus listed = list_tests(config, tests, *writer); !listed) {
            fail_with_error_line(
                fmt::format("error: io error when listing tests: {}\n", listed.error().describe()));
        }
        return;
    }
    // Known before any test runs, in a supervised child too: while the report
    // is a document on standard output, runners print to standard error.
    record_report_format(config.report_format);
    // A supervised run's child runs what its parent hands it and reports
    // nothing itself: the parent has selected, ordered and checked the run
    // (and owns the report file).
    if (const std::optional<SupervisionChannel> channel = inherited_supervision_channel())
        run_supervised_child(std::move(config), tests, *channel);
    // Refused before either file is touched: opening one empties the other,
    // and clearing the report file would remove the log.
    config.report_file_path = read_setting(settings::xml_output_file).text;
    if (const std::optional<std::string> clash =
            output_file_clash(config.log_path, config.report_file_path))
        fail_with_error_line(fmt::format("error: {}\n", *clash));
    // The engines' variables concern runs only: a listing shows every test
    // and leaves the report file alone, whatever the variables say.
    clear_report_file_of_run(config.report_file_path);
    config.engine_filters =
        read_setting(settings::test_only).value.value_or(std::vector<std::string>{});
    config.executable_name = executable_name(arguments);
    const ShardReading shard = shard_for_run();
    if (const auto* error = std::get_if<ShardSettingError>(&shard))
        fail_with_error_line(fmt::format("error: {}\n", error->message));
    config.shard = std::get<std::optional<Shard>>(shard);
    // A stack size no thread can be given would otherwise show only as the
    // tests start: it is refused before anything of the run is written.
    if (const IoStatus usable = check_test_stack_size(); !usable) {
        fail_with_error_line(fmt::format(
            "error: QOR_TEST_STACK_SIZE={}: no test thread can be started with a stack of that "
            "size: {}\n",
            test_stack_size(), usable.error().describe()));
    }
    // A time limit the run cannot enforce is refused before the run starts.
    const auto supervision = read_supervision_settings();
    if (const auto* refusal = std::get_if<std::string>(&supervision))
        fail_with_error_line(*refusal);
    // A supervised run's actions run in each test process, around its tests.
    // The supervising process runs no test and no action: a start action
    // that takes the card would otherwise hold it from the tests.
    const bool runs_actions = !std::get<SupervisionSettings>(supervision).supervised;
    // Until the run has passed: a test's exit() must not end a run that has
    // not reported (or has failed) with the status the test chose.
    const ExitDuringRunGuard exit_guard;
    const TerminateDuringRunGuard terminate_guard;
    if (runs_actions && !run_start_actions())
        exit_process(101);
    IoResult<bool> result = [&] {
        // While output is captured, a panic that ends the process must not
        // take the test's captured output with it.
        std::optional<CaptureFlushOnAbort> flush_on_abort;
        if (!config.no_capture)
            flush_on_abort.emplace();
        // The environment's thread count is read only when the command line
        // leaves it open, so a bad setting cannot matter when it is overridden.
        // The processor count, when neither gives one, is run_tests's to ask.
        if (!config.thread_count)
            config.thread_count = thread_count_setting();
        return run_tests(config, tests);
    }();
    const bool ended_cleanly = !runs_actions || run_end_actions();
    finish_run(result);
    if (!ended_cleanly)
        exit_process(101);
}

}  // namespace

void run_suite(std::span<const TestCase> tests, const std::vector<std::string>& arguments) {
    if (!run_main_thread_guarded([&] { list_or_run(tests, arguments); }))
        exit_process(101);
}

}  // namespace qor
