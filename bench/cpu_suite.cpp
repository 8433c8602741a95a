// 2,000 tests that each burn 1 ms of CPU, on the harness.
#include "cpu_burn.hpp"
#include "generated_table.hpp"
#include "qor/run_suite.hpp"

int main(int argc, char** argv) {
    qor::start_process();
    const auto tests = qor_bench::generated_table("burn_", 2'000, qor_bench::burn_one_millisecond);
    qor::run_suite(tests, qor::process_arguments(argc, argv));
    return 0;
}
