/*
 * Reports the selected tests to the writer without running them, framed by begin_discovery and
 * end_discovery, and copies each name to a log file if one is configured. The first failing step
 * ends the listing and its error is returned.
 */
#include "cli/listing.hpp"

#include <optional>
#include <vector>

#include "cli/selection.hpp"
#include "core/log_file.hpp"

namespace qor {
namespace {

// Every entry of a suite is a test: the harness has no benchmarks.
constexpr std::string_view test_kind_word = "test";

}  // namespace

IoStatus list_tests(const RunConfig& config, std::span<const TestCase> tests,
                    ReportWriter& writer) {
    // Created before discovery begins, so a log file that cannot be created leaves the writer
    // untouched.
    std::optional<LogFile> log;
    if (config.log_path) {
        IoResult<LogFile> created = LogFile::create(*config.log_path);
        if (!created)
            return created.error();
        log.emplace(std::move(*created));
    }
    QOR_TRY(writer.begin_discovery());
    DiscoveryCounts counts;
    for (const TestCase& test : select_tests(config, tests)) {
        ++counts.tests;
        // Ignored tests count in both totals.
        if (test.meta.ignored)
            ++counts.ignored;
        QOR_TRY(writer.test_discovered(test.meta, test_kind_word));
        if (log)
            QOR_TRY(log->write_all(std::string(test_kind_word) + " " + test.meta.name + "\n"));
    }
    QOR_TRY(writer.end_discovery(counts));
    if (log)
        QOR_TRY(log->close());
    return {};
}

}  // namespace qor
