/*
 * Picks the writer for the configured report format and hands it ownership of the output. Listings
 * go through the same choice after their format is adjusted.
 */
#include "report/writer_factory.hpp"

#include "report/json.hpp"
#include "report/junit.hpp"
#include "report/pretty.hpp"
#include "report/terminal.hpp"
#include "report/terse.hpp"

namespace qor {

std::unique_ptr<ReportWriter> create_writer(const RunConfig& config,
                                            std::unique_ptr<ConsoleOutput> output, bool use_colour,
                                            bool multi_threaded) {
    switch (config.report_format) {
        case ReportFormat::pretty:
            return std::make_unique<PrettyWriter>(std::move(output), use_colour, multi_threaded,
                                                  config.time_thresholds);
        case ReportFormat::terse:
            return std::make_unique<TerseWriter>(std::move(output), use_colour);
        case ReportFormat::json:
            return std::make_unique<JsonEventWriter>(std::move(output));
        case ReportFormat::junit:
            // JUnit is built after the switch, so every path returns a writer.
            break;
    }
    return std::make_unique<JunitReportWriter>(std::move(output));
}

std::unique_ptr<ReportWriter> create_listing_writer(const RunConfig& config) {
    // Changed on a copy, so the caller's config still says junit for the run itself.
    RunConfig listing = config;
    // JUnit has no listing of its own; it lists like the pretty report.
    if (listing.report_format == ReportFormat::junit)
        listing.report_format = ReportFormat::pretty;
    // Passing false for colour yields plain output without a terminal lookup.
    return create_writer(listing, open_console_output(false), false, false);
}

}  // namespace qor
