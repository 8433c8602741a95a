/*
 * Forwards three calls of the test framework's compatibility layer to the qor::detail functions of
 * the same names, adding nothing of its own.
 */
#include <string>

#include "gtest/compat/assertions.hpp"
#include "qor/check.hpp"

namespace testing::detail {

std::string thrown_details(const std::string& thrown) {
    return qor::detail::thrown_details(thrown);
}

void rethrow_if_unwinding_harness() {
    qor::detail::rethrow_if_unwinding_harness();
}

std::string caught_exception_text() {
    return qor::detail::caught_exception_text();
}

}  // namespace testing::detail
