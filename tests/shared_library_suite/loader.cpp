// The executable of the shared-library suite: its own test registers with the
// harness the library holds, beside the library's tests.
#include "qor/qor.hpp"

QOR_TEST(counts_in_the_executable) {
    QOR_CHECK_LT(1, 2);
}
