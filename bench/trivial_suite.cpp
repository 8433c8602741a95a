// A suite of 10,000 tests whose bodies do nothing: what is left is the
// harness's own cost per test.
#include "generated_table.hpp"
#include "qor/run_suite.hpp"

namespace {
void trivial_body() {}
}  // namespace

int main(int argc, char** argv) {
    qor::start_process();
    const auto tests = qor_bench::generated_table("trivial_", 10'000, trivial_body);
    qor::run_suite(tests, qor::process_arguments(argc, argv));
    return 0;
}
