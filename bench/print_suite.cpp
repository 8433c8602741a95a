// A suite of one test that prints QOR_BENCH_PRINT_MIB MiB (1,024 when unset)
// through std::cout in 1 MiB pieces: the workload whose peak memory
// bench_memory measures in each report format.
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <string>

#include "generated_table.hpp"
#include "qor/run_suite.hpp"

namespace {

constexpr std::size_t piece_size = std::size_t{1} << 20;

std::size_t printed_mib() {
    const char* setting = std::getenv("QOR_BENCH_PRINT_MIB");
    return setting != nullptr ? std::strtoull(setting, nullptr, 10) : 1024;
}

void print_body() {
    const std::string piece(piece_size, 'x');
    const std::size_t pieces = printed_mib();
    for (std::size_t printed = 0; printed < pieces; ++printed)
        std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

}  // namespace

int main(int argc, char** argv) {
    qor::start_process();
    const auto tests = qor_bench::generated_table("print_", 1, print_body);
    qor::run_suite(tests, qor::process_arguments(argc, argv));
    return 0;
}
