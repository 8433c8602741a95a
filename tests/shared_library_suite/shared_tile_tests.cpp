// Tests compiled into a shared library that also holds the harness, run by an
// executable that links the library and qor_harness_main.
#include "qor/qor.hpp"

namespace shared_tiles {

QOR_TEST(counts_in_the_library) {
    QOR_CHECK_EQ(2 + 2, 4);
}

QOR_TEST(expectation_fails_in_the_library, .ignore = "fails on purpose") {
    const int tiles = 3;
    QOR_EXPECT(tiles == 4, "in the library");
}

}  // namespace shared_tiles
