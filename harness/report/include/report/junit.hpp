// The JUnit XML report: one document for the whole run, on one line, for
// build servers. The suite element carries the totals, so the results are
// kept until the run ends and the document is written then.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "core/console_output.hpp"
#include "core/outcome.hpp"
#include "core/report_writer.hpp"

namespace qor {

class JunitReportWriter : public ReportWriter {
  public:
    explicit JunitReportWriter(std::unique_ptr<ConsoleOutput> output);

    //! Listing has no JUnit form: the three discovery operations return a
    //! NotFound error "not yet implemented!".
    IoStatus begin_discovery() override;
    IoStatus test_discovered(const TestMeta& meta, std::string_view entry_kind) override;
    IoStatus end_discovery(const DiscoveryCounts& counts) override;
    //! Writes the XML declaration only.
    IoStatus begin_run(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    //! Keeps the result for the document; writes nothing. The test's name and
    //! output are read from `state` at the end of the run, where the run
    //! reporter keeps them.
    IoStatus test_finished(const TestCompletion& completion, const RunState& state) override;
    //! Writes the rest of the document and a line feed.
    IoResult<bool> end_run(const RunState& state) override;

  private:
    //! One finished test, kept until the document is written. Its name and
    //! output stay in the RunState: `index` is its place in the state's list
    //! for its outcome.
    struct CollectedResult {
        Outcome outcome;
        std::chrono::nanoseconds duration{};  //!< zero when the run does not measure time
        std::size_t index = 0;
    };

    IoStatus write_testcase(const CollectedResult& result, const RunState& state);

    std::unique_ptr<ConsoleOutput> output_;
    std::vector<CollectedResult> results_;
};

}  // namespace qor
