// A suite of 200 tests that each print 100 KB (1,000 lines of 100 bytes)
// through std::cout and pass: run at many threads under a limit on the
// process's address space, each must still be reported.
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "qor/run_suite.hpp"
#include "qor/test_case.hpp"

namespace {

constexpr std::size_t test_count = 200;
constexpr std::size_t line_count = 1'000;

void prints_100_kb() {
    const std::string line(99, 'x');
    for (std::size_t printed = 0; printed < line_count; ++printed)
        std::cout << line << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    qor::start_process();
    std::vector<qor::TestCase> tests;
    for (std::size_t i = 0; i < test_count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "prints_100_kb_%03zu", i);
        tests.push_back({qor::TestMeta{.name = name}, prints_100_kb});
    }
    qor::run_suite(tests, qor::process_arguments(argc, argv));
    return 0;
}
