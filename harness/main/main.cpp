// The `main` of a suite that links qor::harness_main: runs every QOR_TEST of the executable.
#include "qor/test.hpp"

int main(int argc, char** argv) {
    return qor::run_registered_tests(argc, argv);
}
