// 1,000 tests that each burn 1 ms of CPU, on the harness; with
// QOR_BENCH_CRASH set, every hundredth one then aborts its process: the cost
// of a supervised run's recovery from crashes.
#include <cstdlib>

#include "cpu_burn.hpp"
#include "generated_table.hpp"
#include "qor/run_suite.hpp"

namespace {

[[noreturn]] void burn_then_abort() {
    qor_bench::burn_one_millisecond();
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    qor::start_process();
    auto tests = qor_bench::generated_table("crash_", 1'000, qor_bench::burn_one_millisecond);
    if (std::getenv("QOR_BENCH_CRASH") != nullptr) {
        for (std::size_t i = 99; i < tests.size(); i += 100)
            tests[i].body = burn_then_abort;
    }
    qor::run_suite(tests, qor::process_arguments(argc, argv));
    return 0;
}
