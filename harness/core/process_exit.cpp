#include "core/process_exit.hpp"

#include <cstdio>
#include <cstdlib>

namespace qor {

void exit_process(int status) {
    // Output already handed to stdio by test code must not be lost; a failure
    // to flush has no one left to report to.
    (void)std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace qor
