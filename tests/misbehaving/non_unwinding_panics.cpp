// Tests that panic where no exception can pass: in a destructor, which is
// noexcept, outside any unwinding. Each prints first, so that the captured
// output can be seen to survive the abort. Ignored: they end the process.
#include "qor/check.hpp"
#include "qor/panic.hpp"
#include "qor/print.hpp"
#include "qor/test.hpp"

namespace {

struct PanicsWhenDestroyed {
    ~PanicsWhenDestroyed() { QOR_PANIC("misbehaving: destructor panicked"); }
};

struct FailsCheckWhenDestroyed {
    int tiles = 3;
    ~FailsCheckWhenDestroyed() { QOR_CHECK_EQ(tiles, 4); }
};

}  // namespace

QOR_TEST(abort_panic_in_destructor, .ignore = "aborts the process") {
    qor::println("misbehaving: printed before the destructor");
    const PanicsWhenDestroyed guard;
}

QOR_TEST(abort_check_in_destructor, .ignore = "aborts the process") {
    qor::println("misbehaving: printed before the destructor");
    const FailsCheckWhenDestroyed guard;
}
