#include "run/current_test.hpp"

#include <utility>

namespace qor {
namespace {

// Per-thread by nature: the test this thread works for.
thread_local SharedCurrentTest thread_test;

}  // namespace

SharedCurrentTest set_current_test(SharedCurrentTest test) {
    std::swap(test, thread_test);
    return test;
}

const SharedCurrentTest& current_test() {
    return thread_test;
}

}  // namespace qor
