#include "registry/registry.hpp"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "core/fd_output.hpp"
#include "core/process_exit.hpp"

namespace qor {
namespace {

std::string definition_site(const TestMeta& meta) {
    return fmt::format("{}:{}", meta.source_path, meta.start_line);
}

}  // namespace

void TestRegistry::add(TestCase test) {
    tests_.push_back(std::move(test));
}

std::span<const TestCase> TestRegistry::tests() const {
    if (sorted_ < tests_.size()) {
        const auto by_name = [](const TestCase& a, const TestCase& b) {
            return a.meta.name < b.meta.name;
        };
        // Both steps are stable: tests of one name keep the order of addition.
        const auto added = tests_.begin() + static_cast<std::ptrdiff_t>(sorted_);
        std::stable_sort(added, tests_.end(), by_name);
        std::inplace_merge(tests_.begin(), added, tests_.end(), by_name);
        sorted_ = tests_.size();
    }
    return tests_;
}

std::optional<std::string> duplicate_names_report(std::span<const TestCase> sorted_tests) {
    std::string report;
    // Tests of one name sit side by side because the list is sorted by name.
    for (auto first = sorted_tests.begin(); first != sorted_tests.end();) {
        const auto last = std::find_if(first, sorted_tests.end(), [&](const TestCase& test) {
            return test.meta.name != first->meta.name;
        });
        if (last - first > 1) {
            std::vector<std::string> sites;
            for (auto test = first; test != last; ++test)
                sites.push_back(definition_site(test->meta));
            report += fmt::format("error: test name `{}` is defined more than once: at {}\n",
                                  first->meta.name, fmt::join(sites, ", at "));
        }
        first = last;
    }
    if (report.empty())
        return std::nullopt;
    return report;
}

void exit_on_definition_errors(std::span<const std::string> definition_errors,
                               std::span<const TestCase> sorted_tests) {
    std::string report;
    for (const std::string& error : definition_errors)
        report += error + '\n';
    report += duplicate_names_report(sorted_tests).value_or("");
    if (report.empty())
        return;
    // Standard error is the only place to report to; the status tells either way.
    (void)write_all_fd(2, report);
    exit_process(101);
}

}  // namespace qor
