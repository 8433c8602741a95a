/*
 * Passes each report event to several writers in the order they were added, the constructor's
 * `format` first. The first error ends the loop, so later writers do not see that event. The
 * writers are owned here and called without a null check, so none may be null.
 */
#include "report/run_outputs.hpp"

namespace qor {

RunOutputs::RunOutputs(std::unique_ptr<ReportWriter> format) {
    outputs_.push_back(std::move(format));
}

void RunOutputs::add(std::unique_ptr<ReportWriter> output) {
    outputs_.push_back(std::move(output));
}

IoStatus RunOutputs::begin_discovery() {
    for (const auto& output : outputs_)
        QOR_TRY(output->begin_discovery());
    return {};
}

IoStatus RunOutputs::test_discovered(const TestMeta& meta, std::string_view entry_kind) {
    for (const auto& output : outputs_)
        QOR_TRY(output->test_discovered(meta, entry_kind));
    return {};
}

IoStatus RunOutputs::end_discovery(const DiscoveryCounts& counts) {
    for (const auto& output : outputs_)
        QOR_TRY(output->end_discovery(counts));
    return {};
}

IoStatus RunOutputs::begin_run(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
    for (const auto& output : outputs_)
        QOR_TRY(output->begin_run(test_count, shuffle_seed));
    return {};
}

IoStatus RunOutputs::test_started(const TestMeta& meta) {
    for (const auto& output : outputs_)
        QOR_TRY(output->test_started(meta));
    return {};
}

IoStatus RunOutputs::test_timed_out(const TestMeta& meta) {
    for (const auto& output : outputs_)
        QOR_TRY(output->test_timed_out(meta));
    return {};
}

IoStatus RunOutputs::test_finished(const TestCompletion& completion, const RunState& state) {
    for (const auto& output : outputs_)
        QOR_TRY(output->test_finished(completion, state));
    return {};
}

IoStatus RunOutputs::flush() {
    for (const auto& output : outputs_)
        QOR_TRY(output->flush());
    return {};
}

IoResult<bool> RunOutputs::end_run(const RunState& state) {
    // The first writer alone decides the result, and front() is valid because the constructor
    // always adds one. If it fails, the others are never ended; a ReportFileWriter among them then
    // leaves no document at its final path.
    IoResult<bool> passed = outputs_.front()->end_run(state);
    if (!passed)
        return passed;
    // The verdicts of the other writers are dropped, but their errors are still returned.
    for (auto output = outputs_.begin() + 1; output != outputs_.end(); ++output)
        QOR_TRY((*output)->end_run(state));
    return passed;
}

}  // namespace qor
