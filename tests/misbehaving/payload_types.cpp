// Tests whose panic is not text, although a text is expected: the mismatch
// names the payload's type. Ignored: they fail on purpose.
#include "qor/panic.hpp"
#include "qor/test.hpp"

namespace {

struct Grid {
    int rows = 2;
};

}  // namespace

QOR_TEST(payload_int, .ignore = "fails on purpose", .should_panic = "tile") {
    qor::panic_with_value(7);
}

QOR_TEST(payload_anonymous_struct, .ignore = "fails on purpose", .should_panic = "tile") {
    qor::panic_with_value(Grid{});
}
