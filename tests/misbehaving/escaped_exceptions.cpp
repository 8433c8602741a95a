// Tests that let an exception other than a panic escape. Ignored: they fail
// on purpose.
#include <stdexcept>

#include "qor/test.hpp"

QOR_TEST(exception_out_of_range, .ignore = "fails on purpose") {
    throw std::out_of_range("index 5 >= size 1");
}

QOR_TEST(exception_not_standard, .ignore = "fails on purpose") {
    throw 42;
}
