// The harness entry: parses the arguments, then lists or runs the tests.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "qor/test_case.hpp"

namespace qor {

//! Prepares the process before `main` hands over: reopens closed standard
//! descriptors on /dev/null, ignores SIGPIPE so writes to a closed pipe fail
//! with an error, resets SIGCHLD to its default so child processes can be
//! waited for whatever the parent left, and names the calling thread "main"
//! in reports (the process keeps its own name, the executable's, for process
//! tools).
void start_process();

//! The process arguments as texts, the program name first.
std::vector<std::string> process_arguments(int argc, char** argv);

//! Runs the suite. Returns when the run passed, the listing or the help
//! screen succeeded; otherwise ends the process with status 101.
void run_suite(std::span<const TestCase> tests, const std::vector<std::string>& arguments);

}  // namespace qor
