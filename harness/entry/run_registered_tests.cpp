/*
 * Runs the registered tests once their definitions pass; a failed run exits inside run_suite,
 * never reaching the return.
 */
#include "qor/run_suite.hpp"
#include "qor/test.hpp"
#include "registry/registry.hpp"

namespace qor {

int run_registered_tests(int argc, char** argv) {
    exit_on_definition_errors(registered_definition_errors(), registered_tests());
    start_process();
    run_suite(registered_tests(), process_arguments(argc, argv));
    return 0;
}

}  // namespace qor
