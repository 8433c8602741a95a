// A suite of QOR_BENCH_DISCOVERY_TESTS tests (default 8,000) whose bodies do
// nothing, named as namespaced tests are: what bench/discovery.sh lists and
// registers with CTest.
#include <cstdlib>
#include <string>

#include "generated_table.hpp"
#include "qor/run_suite.hpp"

namespace {
void empty_body() {}
}  // namespace

int main(int argc, char** argv) {
    qor::start_process();
    const char* count = std::getenv("QOR_BENCH_DISCOVERY_TESTS");
    const std::size_t tests = count ? std::stoul(count) : 8'000;
    qor::run_suite(qor_bench::generated_table("tiles::discovered_", tests, empty_body),
                   qor::process_arguments(argc, argv));
    return 0;
}
